#pragma once
// TQrCode: the modules of a QR code for a text (UTF-8 bytes, error
// correction level M, the smallest version that holds them), painted as
// filled squares with the 4-module quiet zone around them.
#include <QString>
#include <vector>

class QPainter;
class QRectF;

class TQrCode {
 public:
  TQrCode() = default;
  // A null code when the text is too long for any version.
  static TQrCode Encode(const QString &text);

  bool IsNull() const { return m_size == 0; }
  int Size() const { return m_size; }  // modules per side, quiet zone not counted
  bool Dark(int x, int y) const { return m_modules[size_t(y * m_size + x)]; }

  static constexpr int kQuietZone = 4;
  // Paints the code with its quiet zone, square, into the largest square
  // that box holds (centred); white background, black modules.
  void Paint(QPainter &painter, const QRectF &box) const;

 private:
  int m_size = 0;
  std::vector<bool> m_modules;
};
