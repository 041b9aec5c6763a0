#pragma once
// A label that sizes itself to its caption, measured and drawn on one line
// like a Windows label: "&&" draws as "&", a lone "&" underlines the next
// character and is not drawn itself, tabs go to the next stop (40 pixels at
// 96 dpi).
// Bold is drawn as Windows emboldens a bitmap font: each glyph once more one
// pixel to the right, every advance one pixel wider.

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <unordered_map>

class QPainter;

namespace framework {

class AutoSizeLabel : public QWidget {
public:
    explicit AutoSizeLabel(QWidget* parent = nullptr);

    [[nodiscard]] QString caption() const { return m_caption; }
    /// Sets the caption and resizes the label to it; the top-left corner stays.
    void setCaption(const QString& caption);

    [[nodiscard]] bool bold() const { return m_bold; }
    void setBold(bool bold);

    /// The caption's colour; invalid (the default) means the palette's window text.
    [[nodiscard]] QColor textColor() const { return m_color; }
    void setTextColor(const QColor& color);

    /// The width caption would have in this label's font and weight.
    [[nodiscard]] int captionWidth(const QString& caption) const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static constexpr std::array<int, 0x100> filledWith(int value) {
        std::array<int, 0x100> table{};
        table.fill(value);
        return table;
    }
    void fitToCaption();
    // In 96-dpi pixels when pixels are enlarged, as are the next two.
    [[nodiscard]] int advance(char32_t cp) const;
    [[nodiscard]] int tabStop() const;
    void paintCaption(QPainter& painter) const;

    QString m_caption;
    // Advance of each character met so far, in the current font, without bold;
    // -1 where not yet measured.
    mutable std::array<int, 0x100> m_latinAdvances = filledWith(-1);
    mutable std::unordered_map<char32_t, int> m_advances;
    bool m_bold = false;
    QColor m_color;
};

} // namespace framework
