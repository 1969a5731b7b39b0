/*
 * Writes and reads the fixed five-line manifest; Parse checks each line's key in Keys order, then
 * the size and checksum, and finally requires that ToText of the result gives back the very same
 * bytes.
 */
#include "data/updatemanifest.h"

#include <QList>

namespace {
// The order here is the line order: ToText and Parse both index their values by it.
const char *const Keys[] = {"application", "target", "version", "size", "sha256"};
constexpr int KeyCount = 5;
constexpr qsizetype Sha256HexLength = 64;

bool isLowerHex(const QByteArray &text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
}  // namespace

QByteArray TUpdateManifest::ToText() const {
  const QByteArray values[KeyCount] = {application.toUtf8(), target.toUtf8(), version.toUtf8(),
                                       QByteArray::number(archiveSize), sha256Hex};
  QByteArray text;
  for (int i = 0; i < KeyCount; ++i) text += QByteArray(Keys[i]) + '=' + values[i] + '\n';
  return text;
}

std::optional<TUpdateManifest> TUpdateManifest::Parse(const QByteArray &text) {
  // The final LF is dropped before splitting, so five lines split into five parts; an empty extra
  // line would make six.
  if (!text.endsWith('\n')) return std::nullopt;
  const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
  if (lines.size() != KeyCount) return std::nullopt;
  QByteArray values[KeyCount];
  for (int i = 0; i < KeyCount; ++i) {
    const QByteArray prefix = QByteArray(Keys[i]) + '=';
    if (!lines[i].startsWith(prefix)) return std::nullopt;
    values[i] = lines[i].mid(prefix.size());
  }
  TUpdateManifest m;
  m.application = QString::fromUtf8(values[0]);
  m.target = QString::fromUtf8(values[1]);
  m.version = QString::fromUtf8(values[2]);
  bool sizeOk = false;
  m.archiveSize = values[3].toLongLong(&sizeOk);
  m.sha256Hex = values[4];
  // The round trip rejects spellings that toLongLong accepts but ToText never writes, such as
  // "007" for 7.
  if (!sizeOk || m.archiveSize <= 0 || QByteArray::number(m.archiveSize) != values[3])
    return std::nullopt;
  if (m.sha256Hex.size() != Sha256HexLength || !isLowerHex(m.sha256Hex)) return std::nullopt;
  if (m.ToText() != text) return std::nullopt;  // one spelling only (no stray CR, BOM, ...)
  return m;
}
