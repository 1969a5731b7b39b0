#pragma once
// The manifest of an uploaded program: what the upload claims to be, signed
// by the uploader and checked by every terminal before it unpacks anything.
// UTF-8 "key=value" lines ending in LF, in this fixed order:
//   application=Korvane软件
//   target=WIN64 | LINUX64
//   version=<version text>
//   size=<archive size in bytes>
//   sha256=<SHA-256 of the archive, 64 lower-case hex characters>
// The text is stored verbatim and the signature covers exactly its bytes, so
// parsing is strict: anything else is not a manifest.
#include <QByteArray>
#include <QString>
#include <optional>

struct TUpdateManifest {
  QString application;
  QString target;
  QString version;
  qint64 archiveSize = 0;
  QByteArray sha256Hex;

  QByteArray ToText() const;
  static std::optional<TUpdateManifest> Parse(const QByteArray &text);
};
