#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <array>

namespace kv {

inline const QString kTextFamily = QStringLiteral("Inter");
inline const QString kMonoFamily = QStringLiteral("JetBrains Mono");

// A text style: family, pixel size, weight (100..900), line height as a multiple of the size,
// letter spacing in pixels, colour.
struct TextStyle {
    QString family = kTextFamily;
    qreal size = 14;
    int weight = 400;
    qreal height = 1.43;
    qreal letterSpacing = 0;
    QColor color = Qt::black;

    [[nodiscard]] QFont font() const;
    [[nodiscard]] int lineHeight() const;
    [[nodiscard]] TextStyle withColor(const QColor& c) const;
    [[nodiscard]] TextStyle withSize(qreal s) const;
    [[nodiscard]] TextStyle withWeight(int w) const;
};

// The fifteen styles of a type scale.
enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

inline constexpr int kTextRoleCount = static_cast<int>(TextRole::labelSmall) + 1;

// The role's name as the generated style sheet uses it ("bodySmall").
[[nodiscard]] QString textRoleName(TextRole role);

class TextTheme {
public:
    const TextStyle& operator[](TextRole role) const { return styles_[static_cast<int>(role)]; }
    void set(TextRole role, const TextStyle& style) { styles_[static_cast<int>(role)] = style; }

private:
    std::array<TextStyle, kTextRoleCount> styles_{};
};

// The font weight of a CSS-style weight (400 normal, 700 bold).
[[nodiscard]] QFont::Weight fontWeight(int weight);

}  // namespace kv
