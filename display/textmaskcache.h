#pragma once

#include "display/gdifont.h"
#include "display/textmask.h"

#include <QHash>
#include <QString>

#include <map>
#include <memory>

// Rendered text masks kept between paints, per font and string. A mask stays where it is
// until StartOverIfFull empties the cache, so a recorded drawing may point at it; its owner
// calls that only where it records its whole drawing again. Both levels are bounded: a font
// that collects too many strings, or too many fonts, make the cache start over.
class TextMaskCache {
 public:
  class Face {
   public:
    explicit Face(const GdiFont::Request& request) : m_font(request) {}
    const TextMask& Mask(const QString& text);
    // The mask of a number in decimal, found without building its text.
    const TextMask& NumberMask(int number);
    const GdiFont& Font() const { return m_font; }
    qsizetype Size() const { return m_masks.size() + m_numbers.size(); }

   private:
    GdiFont m_font;
    QHash<QString, std::shared_ptr<const TextMask>> m_masks;
    QHash<int, std::shared_ptr<const TextMask>> m_numbers;
  };

  static constexpr int MAX_FACES = 64;
  static constexpr int MAX_MASKS_PER_FACE = 8192;

  // The face and its masks stay valid until StartOverIfFull.
  Face& ForFont(const GdiFont::Request& request);
  // Empties the cache if a limit has been passed, and says whether it did.
  bool StartOverIfFull();

 private:
  std::map<GdiFont::Request, std::unique_ptr<Face>> m_faces;
};
