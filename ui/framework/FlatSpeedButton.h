#pragma once
// A flat speed button: no border until the pointer is over it, never takes
// the focus, and carries a glyph strip of four 16 x 16 images (up, disabled,
// down, held down) left of its caption, 4 pixels apart, centred together.
//
// The caption's "&" marks the accelerator letter, which is underlined. The
// button registers no shortcut of its own: a hidden button still answers its
// accelerator, so the window dispatches accelerators (see accelerator()).

#include <QAbstractButton>
#include <QChar>
#include <QPixmap>
#include <QString>

class QPainter;

namespace framework {

class FlatSpeedButton : public QAbstractButton {
public:
    explicit FlatSpeedButton(QWidget* parent = nullptr);

    [[nodiscard]] QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    /// The letter after a lone "&" in the caption, upper-cased; null if none.
    [[nodiscard]] QChar accelerator() const;

    /// Takes a strip of up to four equal square images side by side. The colour
    /// of the strip's bottom-left pixel becomes transparent. A null pixmap
    /// removes the glyph.
    void setGlyph(const QPixmap& strip);

    /// The image of the strip for a state: 0 up, 1 disabled, 2 down, 3 held
    /// down; a strip with fewer images falls back to the first.
    [[nodiscard]] QPixmap glyphImage(int index) const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // In the pixels paintPixels gives, as is drawCaption.
    void paintButton(QPainter& painter) const;
    void drawCaption(QPainter& painter, QPoint topLeft) const;

    QString m_caption;
    QPixmap m_strip;
    int m_imageCount = 0;
};

} // namespace framework
