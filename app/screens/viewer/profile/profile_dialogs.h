#pragma once

// The profile page's confirmations: the settings menu sheet, the account-deletion dialog and
// the logout dialog. Each only reports the user's choice; the page acts on it.

#include <QWidget>
#include <functional>

namespace ProfileDialogs {

// A sheet with one row, "Delete Account"; the row closes the sheet, then runs `onDelete`.
void showSettingsMenu(QWidget* context, std::function<void()> onDelete);
// "Cancel" closes; "Delete" closes, then runs `onDelete`.
void showDeleteAccount(QWidget* context, std::function<void()> onDelete);
// "Cancel" closes; "Logout" runs `onLogout` with the dialog's content and leaves the dialog
// open: the logout's last step removes it with every other route.
void showLogout(QWidget* context, std::function<void(QWidget* dialog)> onLogout);

}  // namespace ProfileDialogs
