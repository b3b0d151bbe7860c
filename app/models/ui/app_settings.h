#pragma once

#include <QString>
#include <array>
#include <optional>

#include "app/models/enum_parser.h"

// The video quality a user prefers. `auto` is a keyword; the name table keeps the text.
enum class QualitySetting { Auto, low, medium, high, ultraHd };

template <>
struct EnumTraits<QualitySetting> {
    static constexpr const char* kTypeName = "QualitySetting";
    static constexpr int kTypeId = -1;  // never stored in a box
    static constexpr std::array kValues{QualitySetting::Auto, QualitySetting::low,
                                        QualitySetting::medium, QualitySetting::high,
                                        QualitySetting::ultraHd};
    static constexpr std::array<const char*, 5> kNames{"auto", "low", "medium", "high", "ultraHd"};
    static constexpr QualitySetting kBoxDefault = QualitySetting::high;
};

// The value named by `text` exactly (case-sensitive); `high` otherwise.
[[nodiscard]] QualitySetting qualitySettingFromString(const std::optional<QString>& text);

// The user's app preferences.
struct AppSettings {
    bool isDataSavingMode = false;
    bool isAutoPlayNextEpisode = true;
    bool isNotificationsEnabled = true;
    bool isParentalControlEnabled = false;
    QualitySetting downloadQuality = QualitySetting::high;
    QualitySetting streamingQuality = QualitySetting::high;

    // Replacements for copyWith; a field left empty keeps its value:
    //   settings.copyWith({.isDataSavingMode = true})
    struct Changes {
        std::optional<bool> isDataSavingMode{};
        std::optional<bool> isAutoPlayNextEpisode{};
        std::optional<bool> isNotificationsEnabled{};
        std::optional<bool> isParentalControlEnabled{};
        std::optional<QualitySetting> downloadQuality{};
        std::optional<QualitySetting> streamingQuality{};
    };
    [[nodiscard]] AppSettings copyWith(const Changes& changes) const;
};
