/*
 * Parses a stored quality preference and derives changed copies of the settings without altering
 * the original.
 */
#include "app/models/ui/app_settings.h"

QualitySetting qualitySettingFromString(const std::optional<QString>& text) {
    // Missing text and unknown text both give high; "ultrahd" does too, because only "ultraHd"
    // matches.
    if (!text) return QualitySetting::high;
    return EnumParser::parse(*text, enumValues<QualitySetting>(), QualitySetting::high);
}

AppSettings AppSettings::copyWith(const Changes& changes) const {
    AppSettings copy = *this;
    // value_or tests whether a value is present, not whether it is true, so an explicit false
    // replaces a current true.
    copy.isDataSavingMode = changes.isDataSavingMode.value_or(isDataSavingMode);
    copy.isAutoPlayNextEpisode = changes.isAutoPlayNextEpisode.value_or(isAutoPlayNextEpisode);
    copy.isNotificationsEnabled = changes.isNotificationsEnabled.value_or(isNotificationsEnabled);
    copy.isParentalControlEnabled =
        changes.isParentalControlEnabled.value_or(isParentalControlEnabled);
    copy.downloadQuality = changes.downloadQuality.value_or(downloadQuality);
    copy.streamingQuality = changes.streamingQuality.value_or(streamingQuality);
    return copy;
}
