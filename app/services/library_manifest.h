#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "platform/box/frame_batch.h"

// A library section as version.json names it: its object's key, and the key of its version
// at the top level.
struct ManifestSectionKeys {
    const char* section;
    const char* versionKey;
};

// What version.json says about one section.
struct SectionManifest {
    bool present = false;  // the manifest has an object for the section
    QString error;         // a metadata entry that is no list
    qint64 remote = 0;
    // Filled by LibraryManifest::readLists().
    std::array<std::optional<QStringList>, 4> lists;
    // The lists' puts into "_metaBox" (null for an absent list), encoded off the UI thread:
    // the id lists run to thousands of entries.
    std::optional<kv::box::FrameBatch> stored;
};

// version.json, read in two steps. parse() reads what decides the sync: whether the file is
// an object, each section's version, whether its metadata entries are lists. readLists()
// then reads the lists themselves, which run to thousands of ids, while the sync goes on.
class LibraryManifest {
public:
    // The metadata entries of a section, in the order they are checked and stored.
    static constexpr std::array<const char*, 4> kLists{"genres", "artists", "trendingIds",
                                                       "popularIds"};

    [[nodiscard]] static std::shared_ptr<LibraryManifest> parse(
        const QByteArray& body, const std::array<ManifestSectionKeys, 3>& keys);
    ~LibraryManifest();
    LibraryManifest(const LibraryManifest&) = delete;
    LibraryManifest& operator=(const LibraryManifest&) = delete;

    // The lists of every intact section, side by side on the section read pool; any thread,
    // once.
    void readLists(const std::shared_ptr<const kv::AdapterTable>& adapters);

    // Whether no section's metadata entry is broken.
    [[nodiscard]] bool intact() const;

    QString error;  // not a JSON object
    std::array<SectionManifest, 3> sections;

private:
    LibraryManifest();
    struct Document;
    std::unique_ptr<Document> document_;
    std::array<ManifestSectionKeys, 3> keys_{};
};
