#pragma once
// Writing and reading a tree of components as a "TPF0" component stream.
#include <QByteArray>
#include <QIODevice>
#include <memory>

#include "filer.h"
#include "metadata.h"

namespace streams {

// Writes the signature and the root's record at the stream's position
// ("Stream write error" when the device refuses bytes).
void WriteComponent(QIODevice& stream, const TComponent& root);
QByteArray WriteComponent(const TComponent& root);

// Reads one signature and record from the stream's position and leaves the stream just after
// the record (a sequential device, which cannot go back, is left at its end). The root is
// created from the class named in the stream; on any failure nothing is returned and the
// stream position is unspecified.
std::unique_ptr<TComponent> ReadComponent(QIODevice& stream, const ClassRegistry& classes);
// From bytes; `consumed` receives the length of the signature and record.
std::unique_ptr<TComponent> ReadComponent(QByteArrayView bytes, const ClassRegistry& classes,
                                          qsizetype* consumed = nullptr);

// The same, refusing a root of any class other than T (or its descendants) before creating
// it, with "Invalid stream format".
std::unique_ptr<TComponent> ReadComponentOf(QByteArrayView bytes, const ClassRegistry& classes,
                                            const ClassInfo& expected, qsizetype* consumed = nullptr);
std::unique_ptr<TComponent> ReadComponentOf(QIODevice& stream, const ClassRegistry& classes,
                                            const ClassInfo& expected);

template <class T>
std::unique_ptr<T> ReadComponentAs(QIODevice& stream, const ClassRegistry& classes) {
    return std::unique_ptr<T>(static_cast<T*>(ReadComponentOf(stream, classes, T::StaticClassInfo()).release()));
}
template <class T>
std::unique_ptr<T> ReadComponentAs(QByteArrayView bytes, const ClassRegistry& classes,
                                   qsizetype* consumed = nullptr) {
    return std::unique_ptr<T>(
        static_cast<T*>(ReadComponentOf(bytes, classes, T::StaticClassInfo(), consumed).release()));
}

}  // namespace streams
