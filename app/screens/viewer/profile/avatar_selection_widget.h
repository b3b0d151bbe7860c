#pragma once

// The avatar chooser of the profile page, in a bottom sheet: the 35 avatars of the app in a
// grid of 5 columns, the chosen one ringed, and "Save Changes", enabled only while the
// choice differs from the avatar the user has. Saving waits for the store, then closes the
// sheet if it is still shown; a failed save leaves it open.

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>

class QListView;
class TVFocusWrapper;
namespace kv {
class Button;
}

class AvatarSelectionWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 7;
    static constexpr int kColumns = 5;
    static constexpr int kCount = kRows * kColumns;
    static constexpr int kTileSize = 56;
    static constexpr int kSpacing = 12;

    using OnSelected = std::function<QCoro::Task<>(QString fileName)>;

    AvatarSelectionWidget(QString currentAvatar, OnSelected onAvatarSelected,
                          QWidget* parent = nullptr);

    // "Profile_r<row>_c<column>.webp", both counted from 1.
    [[nodiscard]] static QString avatarAssetFileName(int row, int column);
    // The file name of tile `index` (0 to 34, row by row).
    [[nodiscard]] static QString tileFileName(int index);

    [[nodiscard]] QString currentAvatar() const { return current_; }
    [[nodiscard]] QString selectedAvatar() const { return selected_; }
    // The tile ringed now, or -1 when the choice is none of the 35.
    [[nodiscard]] int selectedTile() const;
    // As a tap on tile `index` does.
    void selectTile(int index);
    [[nodiscard]] bool canSave() const;

    [[nodiscard]] QListView* grid() const { return grid_; }
    // True once a key moved in the grid, until the next click.
    [[nodiscard]] bool showsKeyboardFocus() const { return keyboardFocus_; }
    [[nodiscard]] kv::Button* saveButton() const { return save_; }
    [[nodiscard]] TVFocusWrapper* saveWrapper() const { return saveWrapper_; }

    // Hands the choice to the save action; closes the sheet once it is stored.
    QCoro::Task<> save();

    // Opens the chooser in a sheet over `context`'s root navigator.
    static void open(QWidget* context, QString currentAvatar, OnSelected onAvatarSelected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSaveState();

    QString current_;
    QString selected_;
    OnSelected onAvatarSelected_;
    QListView* grid_;
    kv::Button* save_;
    TVFocusWrapper* saveWrapper_;
    bool saving_ = false;
    bool keyboardFocus_ = false;
};
