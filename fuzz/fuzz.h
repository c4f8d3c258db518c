#pragma once
// Shared by the fuzz targets. Each target defines FUZZ_ENTRY; built for libFuzzer it is
// LLVMFuzzerTestOneInput, built into the corpus replay test it takes the target's own name.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#ifdef FUZZ_LIBFUZZER
#define FUZZ_ENTRY LLVMFuzzerTestOneInput
#else
#define FUZZ_ENTRY FUZZ_ENTRY_NAME
#endif

namespace fuzz {

// Raised by FUZZ_CHECK when the replay test runs the targets (libFuzzer runs abort instead).
struct Failure {
    const char* what;
    int line;
};
extern bool throwOnFailure;
[[noreturn]] void fail(const char* what, const char* file, int line);

// Once per process: an offscreen GUI application (text needs one) and scripted message boxes.
void init();
inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
// Writes the bytes to one scratch file of this process and returns its name.
QString scratchFile(const QByteArray& bytes, const char* suffix);

}  // namespace fuzz

#define FUZZ_CHECK(cond) \
    do { if (!(cond)) ::fuzz::fail(#cond, __FILE__, __LINE__); } while (0)
