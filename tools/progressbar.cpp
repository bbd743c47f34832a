/*
 * Draws a single-line text progress bar that is rewritten in place with a carriage return, and
 * only when the stream is a terminal. The constructor draws 0, Advance redraws at most every 100
 * ms except when the work is done, and the destructor ends the line.
 */
#include "tools/progressbar.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace tools {
namespace {

constexpr int kWidth = 40;
constexpr qint64 kRedrawMs = 100;

}  // namespace

ProgressBar::ProgressBar(std::FILE* stream, long long total)
    : m_stream(stream), m_total(std::max(total, 1LL)), m_shown(stream != nullptr && isatty(fileno(stream)) != 0) {
  m_sinceDraw.start();
  if (m_shown) Draw(0);
}

ProgressBar::~ProgressBar() {
  if (!m_shown) return;
  std::fputc('\n', m_stream);
  std::fflush(m_stream);
}

void ProgressBar::Advance(long long done) {
  // Redraws are limited to about ten a second, but reaching the total always draws, so the last
  // state shown is complete.
  if (!m_shown || (m_sinceDraw.elapsed() < kRedrawMs && done < m_total)) return;
  Draw(done);
  m_sinceDraw.restart();
}

void ProgressBar::Draw(long long done) {
  const long long clamped = std::clamp(done, 0LL, m_total);
  // For example, 50 of 200 records fill 50 × 40 / 200 = 10 of the 40 places.
  const int filled = static_cast<int>(clamped * kWidth / m_total);
  const std::string bar = std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(kWidth - filled), '.');
  std::fprintf(m_stream, "\r[%s] %lld/%lld records", bar.c_str(), clamped, m_total);
  std::fflush(m_stream);
}

}  // namespace tools
