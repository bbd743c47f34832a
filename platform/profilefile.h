#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace plat {

// A profile ("INI") file held in memory: read once, changed key by key, written once.
//
// Section and key names match without regard to case; the first matching section and the
// first matching key in it count. Writing a key replaces its value in place, a new key goes
// after the last key of its section, a new section to the end of the file. Every other line
// keeps its bytes and its line end. A missing file, section or key reads as empty text.
//
// A value read loses the blanks around it and a stray carriage return at its end; then a
// value that begins and ends with the same quote character, double or single, loses that
// pair; it is seen through a buffer of kValueBuffer characters, terminator included.
//
// Text is UTF-8; a byte-order mark is kept. Lines end in CRLF or LF; new lines take the line
// end of the file's first line, CRLF in a new file. Lines starting with ";" are comments.
//
// The sections and keys are indexed once when the document is made, so reading, writing and
// producing the bytes take time in proportion to the file's size and the keys touched.
class ProfileFile {
 public:
  static constexpr int kValueBuffer = 510;
  // A full 64-cell configuration file is about 60 KB, and one that also holds the legacy
  // export of 64 cells about 170 KB; a larger file is no configuration file, and reading it
  // whole would only hold the operator up.
  static constexpr qint64 kMaxFileSize = 1024 * 1024;

  // An empty document, as for a file that does not exist.
  ProfileFile() = default;
  // The document held in `bytes`.
  static ProfileFile FromBytes(const QByteArray& bytes);
  // The file at `path`; a missing file gives an empty document. A file that exists but
  // cannot be read, or is larger than kMaxFileSize (not read at all then), gives an empty
  // document that is not Whole and refuses to Save, so its content is never replaced by ours.
  static ProfileFile Open(const QString& path);

  // False for a document of a file that was not read.
  bool Whole() const { return m_whole; }

  QString Read(const QString& section, const QString& key) const;
  // Line breaks inside `value` become blanks: a value never starts a line of its own.
  void Write(const QString& section, const QString& key, const QString& value);

  QByteArray Bytes() const;
  // Writes the document to `path` through a temporary file renamed over it, so the file is
  // either the old one or the new one whole. Where the directory takes no new file, an
  // existing writable file is rewritten in place instead. A read-only file is never
  // replaced. False when the file was not written.
  bool Save(const QString& path) const;

 private:
  // A key line of the file, or one added by Write.
  struct Key {
    qsizetype valueFrom = 0;  // in the file: the bytes just past "=" to the end of its line
    qsizetype valueTo = 0;
    bool written = false;  // the value is `value` now
    QByteArray value;
  };
  struct AddedKey {
    QByteArray name;
    std::size_t key;  // index in m_keys
  };
  struct Section {
    QByteArray name;  // for a section added by Write
    // For a section of the file: where new keys go (past its last key line, or past its
    // header when it has none), and its keys of the file, m_keys[firstKey..endKey).
    qsizetype insertAt = 0;
    std::size_t firstKey = 0;
    std::size_t endKey = 0;
    QHash<QString, std::size_t> keys;  // folded name -> index in m_keys
    std::vector<AddedKey> added;
  };

  void Index();
  void IndexLine(qsizetype start, qsizetype textEnd, qsizetype lineEnd, std::size_t& current);
  const Key* Find(const QString& section, const QString& key) const;
  QByteArrayView Value(const Key& key) const;
  void AppendAdded(QByteArray& out, const Section& section) const;

  QByteArray m_bytes;     // the file as read, byte-order mark included
  qsizetype m_textStart = 0;  // past the byte-order mark
  QByteArray m_lineEnd = "\r\n";
  std::vector<Key> m_keys;
  std::vector<Section> m_sections;  // those of the file in file order, then the added ones
  std::size_t m_fileSections = 0;
  QHash<QString, std::size_t> m_sectionIndex;  // folded name -> index in m_sections
  bool m_whole = true;
};

}  // namespace plat
