#pragma once

#include <QByteArray>
#include <QtEndian>

// The stored blobs' numbers, little-endian whatever the machine. Pure functions.
namespace records::littleendian {

template <typename T>
void Append(QByteArray& out, T value) {
  char bytes[sizeof(T)];
  qToLittleEndian(value, bytes);
  out.append(bytes, sizeof(T));
}

// Reads a T at `in` and moves `in` past it; the caller has checked the size.
template <typename T>
T Take(const char*& in) {
  const T value = qFromLittleEndian<T>(in);
  in += sizeof(T);
  return value;
}

}  // namespace records::littleendian
