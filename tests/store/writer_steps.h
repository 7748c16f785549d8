// The stream of edits made by the crash-test writer, applied alike to the store (in the child)
// and to a model document (in the test), so any state on disk can be matched to a step.
#pragma once

#include <string>

namespace razi::test {

inline constexpr const char* kWriterFiles[] = {"a.ini", "b.ini"};

// Sink: Set(file, section, key, value), RemoveKey(file, section, key), RemoveSection(file,
// section).
template <typename Sink>
void WriterStep(int i, Sink& sink) {
  for (const char* file : kWriterFiles) {
    sink.Set(file, "S", "step", std::to_string(i));
    sink.Set(file, "S", "k" + std::to_string(i % 13), std::string(i % 300 + 1, 'x'));
    sink.Set(file, "T" + std::to_string(i % 5), "v", std::to_string(i));
    if (i % 7 == 0) sink.RemoveKey(file, "S", "k" + std::to_string((i / 7) % 13));
    if (i % 11 == 0) sink.RemoveSection(file, "T" + std::to_string((i / 11) % 5));
  }
}

}  // namespace razi::test
