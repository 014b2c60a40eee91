#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <tq-utils.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t thread_stack = 128 * 1024;
constexpr unsigned char paint = 0xC5;

// One I line of exactly 10239 characters holding 64 tags, one of them a 4096-byte b tag.
std::string largest_line(int n) {
  std::string line = "I" + std::to_string(n) + " = <B 0X" + std::string(8192, 'F') + ">";
  for (int i = 0; i < 63; ++i) line += " < R 0000" + std::to_string(1000 + i) + " >";
  line.insert(line.size() - 1, std::string(10239 - line.size(), ' '));  // blanks before the last '>'
  return line;
}

struct Job {
  std::string text;
  std::vector<awg_stat> record = std::vector<awg_stat>(1);
  std::vector<char> out = std::vector<char>(65536);
  int parsed = -2;
  int written = -2;
};

void *run(void *arg) {
  Job &job = *static_cast<Job *>(arg);
  job.parsed = awg_parse_validated_text(job.text.c_str(), job.record.data());
  job.written = awg_stat_to_config_buffer(job.record.data(), job.out.data(), job.out.size());
  return nullptr;
}

}  // namespace

TEST(AwgStack, LargestInputFitsA128KiBThreadStack) {
  Job job;
  for (int n = 1; n <= 5; ++n) {
    const std::string line = largest_line(n);
    ASSERT_EQ(line.size(), 10239U);
    job.text += line + "\r\n";
  }
  // A stack of our own, painted, so the depth the calls reached can be read afterwards.
  void *stack = mmap(nullptr, thread_stack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  ASSERT_NE(stack, MAP_FAILED);
  std::memset(stack, paint, thread_stack);
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstack(&attr, stack, thread_stack), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  size_t untouched = 0;
  while (untouched < thread_stack && static_cast<unsigned char *>(stack)[untouched] == paint) ++untouched;
  munmap(stack, thread_stack);

  EXPECT_EQ(job.parsed, 0);
  const awg_stat &st = job.record[0];
  std::string tags = "<b 0x" + std::string(8192, 'f') + ">";
  for (int i = 0; i < 63; ++i) tags += "<r " + std::to_string(1000 + i) + ">";
  for (const char *seq : {st.i1, st.i2, st.i3, st.i4, st.i5}) EXPECT_EQ(seq, tags);
  EXPECT_EQ(st.has_i1 + st.has_i2 + st.has_i3 + st.has_i4 + st.has_i5, 5);
  EXPECT_EQ(job.written, int(5 * (5 + tags.size() + 1)));
  // Thread start-up and the calls together, well inside the 64 KiB an exported call may take.
  EXPECT_LT(thread_stack - untouched, 64U * 1024) << "stack used: " << thread_stack - untouched;
  RecordProperty("stack_bytes", std::to_string(thread_stack - untouched));
}
