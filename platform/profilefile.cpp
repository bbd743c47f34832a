#include "platform/profilefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <limits>

namespace plat {
namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");
constexpr std::size_t kNoSection = std::numeric_limits<std::size_t>::max();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

qsizetype LeadingBlanks(QByteArrayView text) {
  qsizetype at = 0;
  while (at < text.size() && IsBlank(text.at(at))) ++at;
  return at;
}

// Only the file's first bytes can hold its byte-order mark: one at the start of a line or a
// value is text and stays. A sequence cut off at the end is a replacement character, never
// silently dropped, so "K\xCC" is not the key "K".
QString Decode(QByteArrayView bytes) {
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
  return decoder.decode(bytes);
}

// The form a name is indexed and looked up in.
QString Folded(const QString& name) { return name.toCaseFolded(); }

// At most `length` UTF-16 units of `text`, never half of a surrogate pair.
QString CutAt(const QString& text, qsizetype length) {
  if (text.size() <= length) return text;
  if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
  return text.left(length);
}

// The value as it is seen: no blanks around it, no stray carriage return at its end, and no
// pair of quotes around it.
QByteArrayView Unwrapped(QByteArrayView value) {
  value = value.sliced(LeadingBlanks(value));
  while (!value.isEmpty() && (IsBlank(value.back()) || value.back() == '\r')) value.chop(1);
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  return quoted ? value.sliced(1, value.size() - 2) : value;
}

// A file marked read-only for everyone. Its permission bits decide, not only whether we may
// write it, because an administrator may write any file.
bool IsReadOnly(const QString& path) {
  const QFileInfo info(path);
  constexpr auto kWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  return info.isFile() && !(info.permissions() & kWrite);
}

}  // namespace

ProfileFile ProfileFile::FromBytes(const QByteArray& bytes) {
  ProfileFile file;
  file.m_bytes = bytes;
  file.Index();
  return file;
}

ProfileFile ProfileFile::Open(const QString& path) {
  QFile file(path);
  if (!file.exists()) return ProfileFile();
  ProfileFile refused;
  refused.m_whole = false;
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) return refused;
  // A file that grows meanwhile, or one that tells no size, is still read no further.
  const QByteArray bytes = file.read(kMaxFileSize + 1);
  if (bytes.size() > kMaxFileSize || file.error() != QFileDevice::NoError) return refused;
  return FromBytes(bytes);
}

// One pass over the lines: every section and key is indexed, nothing else is kept apart from
// the bytes themselves.
void ProfileFile::Index() {
  m_textStart = m_bytes.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
  const qsizetype firstNewline = m_bytes.indexOf('\n', m_textStart);
  if (firstNewline > m_textStart && m_bytes.at(firstNewline - 1) == '\r') {
    m_lineEnd = "\r\n";
  } else if (firstNewline >= 0) {
    m_lineEnd = "\n";
  }
  std::size_t current = kNoSection;
  qsizetype start = m_textStart;
  while (start < m_bytes.size()) {
    const qsizetype newline = m_bytes.indexOf('\n', start);
    if (newline < 0) {
      IndexLine(start, m_bytes.size(), m_bytes.size(), current);
      break;
    }
    const bool crlf = newline > start && m_bytes.at(newline - 1) == '\r';
    IndexLine(start, crlf ? newline - 1 : newline, newline + 1, current);
    start = newline + 1;
  }
  m_fileSections = m_sections.size();
}

// `current` is the section the line belongs to when that section counts (the first of its
// name), kNoSection otherwise.
void ProfileFile::IndexLine(qsizetype start, qsizetype textEnd, qsizetype lineEnd, std::size_t& current) {
  const QByteArrayView text = QByteArrayView(m_bytes).sliced(start, textEnd - start);
  qsizetype first = 0;
  while (first < text.size() && IsSpace(text.at(first))) ++first;
  if (first == text.size() || text.at(first) == ';') return;
  if (text.at(first) == '[') {
    const qsizetype close = text.indexOf(']', first + 1);
    if (close < 0) return;
    const QString name = Folded(Decode(text.sliced(first + 1, close - first - 1)).trimmed());
    if (m_sectionIndex.contains(name)) {
      current = kNoSection;
      return;
    }
    current = m_sections.size();
    m_sectionIndex.insert(name, current);
    Section& section = m_sections.emplace_back();
    section.insertAt = lineEnd;
    section.firstKey = section.endKey = m_keys.size();
    return;
  }
  // '=' never occurs inside a multi-byte UTF-8 sequence, so bytes and text agree on it.
  const qsizetype equals = text.indexOf('=');
  if (equals < 0 || current == kNoSection) return;
  const QString name = Decode(text.first(equals)).trimmed();
  if (name.isEmpty()) return;
  Section& section = m_sections[current];
  section.insertAt = lineEnd;
  const QString folded = Folded(name);
  if (section.keys.contains(folded)) return;
  section.keys.insert(folded, m_keys.size());
  Key& line = m_keys.emplace_back();
  line.valueFrom = start + equals + 1;
  line.valueTo = textEnd;
  section.endKey = m_keys.size();
}

const ProfileFile::Key* ProfileFile::Find(const QString& section, const QString& key) const {
  const auto found = m_sectionIndex.constFind(Folded(section));
  if (found == m_sectionIndex.constEnd()) return nullptr;
  const QHash<QString, std::size_t>& keys = m_sections[*found].keys;
  const auto line = keys.constFind(Folded(key));
  return line == keys.constEnd() ? nullptr : &m_keys[*line];
}

QByteArrayView ProfileFile::Value(const Key& key) const {
  if (key.written) return key.value;
  return QByteArrayView(m_bytes).sliced(key.valueFrom, key.valueTo - key.valueFrom);
}

QString ProfileFile::Read(const QString& section, const QString& key) const {
  const Key* found = Find(section, key);
  if (found == nullptr) return QString();
  return CutAt(Decode(Unwrapped(Value(*found))), kValueBuffer - 1);
}

void ProfileFile::Write(const QString& section, const QString& key, const QString& value) {
  QString oneLine = value;
  oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
  QByteArray bytes = oneLine.toUtf8();

  const QString sectionName = Folded(section);
  auto found = m_sectionIndex.constFind(sectionName);
  if (found == m_sectionIndex.constEnd()) {
    found = m_sectionIndex.insert(sectionName, m_sections.size());
    m_sections.emplace_back().name = section.toUtf8();
  }
  Section& target = m_sections[*found];
  const QString keyName = Folded(key);
  const auto line = target.keys.constFind(keyName);
  if (line == target.keys.constEnd()) {
    target.keys.insert(keyName, m_keys.size());
    target.added.push_back({key.toUtf8(), m_keys.size()});
    m_keys.push_back(Key{.written = true, .value = std::move(bytes)});
    return;
  }
  // Blanks between "=" and the old value stay; a value read skips them.
  Key& old = m_keys[*line];
  const QByteArrayView current = Value(old);
  QByteArray replaced = current.first(LeadingBlanks(current)).toByteArray() + bytes;
  old.value = std::move(replaced);
  old.written = true;
}

void ProfileFile::AppendAdded(QByteArray& out, const Section& section) const {
  for (const AddedKey& added : section.added) {
    out += added.name + '=' + m_keys[added.key].value + m_lineEnd;
  }
}

// The file's bytes with each written value in place of its old one, new keys after the last
// key of their section and new sections at the end: one pass in file order.
QByteArray ProfileFile::Bytes() const {
  QByteArray out;
  out.reserve(m_bytes.size());
  qsizetype at = 0;
  auto copyUpTo = [&](qsizetype to) {
    out += QByteArrayView(m_bytes).sliced(at, to - at);
    at = to;
  };
  // Only the last line of the file can lack its line end; what follows it needs one.
  bool lastLineOpen = m_bytes.size() > m_textStart && !m_bytes.endsWith('\n');
  auto closeLastLine = [&] {
    if (!lastLineOpen || at != m_bytes.size()) return;
    out += m_lineEnd;
    lastLineOpen = false;
  };
  for (std::size_t s = 0; s < m_fileSections; ++s) {
    const Section& section = m_sections[s];
    for (std::size_t k = section.firstKey; k < section.endKey; ++k) {
      const Key& key = m_keys[k];
      if (!key.written) continue;
      copyUpTo(key.valueFrom);
      out += key.value;
      at = key.valueTo;
    }
    if (section.added.empty()) continue;
    copyUpTo(section.insertAt);
    closeLastLine();
    AppendAdded(out, section);
  }
  copyUpTo(m_bytes.size());
  for (std::size_t s = m_fileSections; s < m_sections.size(); ++s) {
    closeLastLine();
    out += '[' + m_sections[s].name + ']' + m_lineEnd;
    AppendAdded(out, m_sections[s]);
  }
  return out;
}

bool ProfileFile::Save(const QString& path) const {
  if (!m_whole || IsReadOnly(path)) return false;
  QSaveFile file(path);
  // A directory that takes no new file still lets its writable file be rewritten in place,
  // as the profile functions of Windows do; that write is not atomic.
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = Bytes();
  // Flushed here, so that a write that fails on its way to the disk is seen also when the
  // file is written in place.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace plat
