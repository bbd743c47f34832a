#pragma once

#include <QElapsedTimer>
#include <cstdio>

// A one-line progress bar on a terminal; prints nothing when the stream is not one.
namespace tools {

class ProgressBar {
 public:
  ProgressBar(std::FILE* stream, long long total);
  ~ProgressBar();  // ends the line

  void Advance(long long done);

 private:
  void Draw(long long done);

  std::FILE* m_stream;
  long long m_total;
  bool m_shown;
  QElapsedTimer m_sinceDraw;
};

}  // namespace tools
