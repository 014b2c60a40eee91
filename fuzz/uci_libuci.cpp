/*
 * Runs text through libuci and turns the result into the model types that our own parser fills, so
 * both readings can be compared field by field. A Libuci object owns the context and the package
 * import returns; set edits that package in place and to_model copies it out, so a caller converts
 * after the edit and before the next import. A mismatch ends in fail, which prints the input with
 * both models and aborts.
 */
#include "uci_libuci.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "uci_compare.h"

namespace uci_fuzz {

Libuci::Libuci() : ctx_(uci_alloc_context()) {
  if (ctx_ == nullptr) std::abort();
}

Libuci::~Libuci() { uci_free_context(ctx_); }

uci_package *Libuci::import(std::string_view text) {
  if (package_ != nullptr) {
    // The pointer returned by the previous import dies here, so callers must be done with it
    // before importing again.
    uci_unload(ctx_, package_);
    package_ = nullptr;
  }
  // fmemopen wants a writable buffer, and one byte at least: an empty text reads as a blank line.
  std::string copy = text.empty() ? std::string("\n") : std::string(text);
  FILE *f = fmemopen(copy.data(), copy.size(), "r");
  if (f == nullptr) std::abort();
  uci_package *p = nullptr;
  // The final true makes libuci read everything into the one package named fuzz, whatever package
  // lines the text holds.
  const int rc = uci_import(ctx_, f, "fuzz", &p, true);
  std::fclose(f);
  if (rc != UCI_OK) return nullptr;
  package_ = p;
  return p;
}

tq::uci::Package to_model(const uci_package *p) {
  tq::uci::Package out;
  uci_element *e;
  uci_foreach_element(&p->sections, e) {
    const uci_section *s = uci_to_section(e);
    tq::uci::Section section;
    section.type = s->type;
    section.name = e->name;
    section.anonymous = s->anonymous;
    uci_element *oe;
    uci_foreach_element(&s->options, oe) {
      const uci_option *o = uci_to_option(oe);
      tq::uci::Option option{oe->name, o->type == UCI_TYPE_LIST, {}};
      if (o->type == UCI_TYPE_STRING) {
        option.values.emplace_back(o->v.string);
      } else {
        uci_element *item;
        // libuci keeps each list value as the name of a list element.
        uci_foreach_element(&o->v.list, item) option.values.emplace_back(item->name);
      }
      section.options.push_back(std::move(option));
    }
    out.sections.push_back(std::move(section));
  }
  return out;
}

void set(Libuci &uci, uci_package *p, size_t index, const char *name, const char *value) {
  uci_element *e;
  uci_section *s = nullptr;
  size_t i = 0;
  uci_foreach_element(&p->sections, e) {
    // Sections count from 0 in libuci's order, so index 1 takes the second one; past the end s
    // stays null and the run aborts.
    if (i++ == index) {
      s = uci_to_section(e);
      break;
    }
  }
  if (s == nullptr) std::abort();
  uci_ptr ptr{};
  ptr.p = p;
  ptr.s = s;
  ptr.package = p->e.name;
  ptr.section = s->e.name;
  ptr.option = name;
  ptr.value = value;
  ptr.o = uci_lookup_option(uci.context(), s, name);
  // Found as uci_lookup_ptr finds it: complete only when the option exists.
  const int flags = uci_ptr::UCI_LOOKUP_DONE | (ptr.o != nullptr ? uci_ptr::UCI_LOOKUP_COMPLETE : 0);
  ptr.flags = static_cast<decltype(ptr.flags)>(flags);
  if (uci_set(uci.context(), &ptr) != UCI_OK) std::abort();
}

void fail(const char *what, std::string_view input, const tq::uci::Package *ours, const tq::uci::Package *theirs,
          std::string_view written) {
  std::fprintf(stderr, "%s\n--- input\n%.*s\n", what, static_cast<int>(input.size()), input.data());
  if (!written.empty()) std::fprintf(stderr, "--- written\n%.*s\n", static_cast<int>(written.size()), written.data());
  std::fprintf(stderr, "--- ours\n%s--- libuci\n%s", ours ? dump(*ours).c_str() : "(parse error)\n",
               theirs ? dump(*theirs).c_str() : "(parse error)\n");
  std::abort();
}

}  // namespace uci_fuzz
