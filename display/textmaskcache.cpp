#include "display/textmaskcache.h"

#include <algorithm>

const TextMask& TextMaskCache::Face::Mask(const QString& text) {
  auto found = m_masks.constFind(text);
  if (found != m_masks.constEnd()) return **found;
  return **m_masks.insert(text, std::make_shared<const TextMask>(TextMask::Render(m_font, text)));
}

const TextMask& TextMaskCache::Face::NumberMask(int number) {
  auto found = m_numbers.constFind(number);
  if (found != m_numbers.constEnd()) return **found;
  return **m_numbers.insert(number, std::make_shared<const TextMask>(TextMask::Render(m_font, QString::number(number))));
}

TextMaskCache::Face& TextMaskCache::ForFont(const GdiFont::Request& request) {
  auto found = m_faces.find(request);
  if (found != m_faces.end()) return *found->second;
  return *m_faces.emplace(request, std::make_unique<Face>(request)).first->second;
}

bool TextMaskCache::StartOverIfFull() {
  const bool full = m_faces.size() > MAX_FACES ||
                    std::any_of(m_faces.begin(), m_faces.end(),
                                [](const auto& face) { return face.second->Size() > MAX_MASKS_PER_FACE; });
  if (full) m_faces.clear();
  return full;
}
