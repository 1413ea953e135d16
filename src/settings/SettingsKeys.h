// Where each subsystem keeps its settings in the current user's hive of the settings store.
#pragma once

namespace korv {

inline constexpr char kAppKey[] = "Software\\Marrowby Software\\Korvanel";
// The key of the earlier version, whose settings can be taken over on the first start.
inline constexpr char kOldAppKey[] = "Software\\Hartwell Associates\\Korvanel";

inline constexpr char kPreferencesKey[] = "Software\\Marrowby Software\\Korvanel\\Preferences";
inline constexpr char kSearchKey[] = "Software\\Marrowby Software\\Korvanel\\Search";
inline constexpr char kPageSetupKey[] = "Software\\Marrowby Software\\Korvanel\\Settings\\Page setup";
inline constexpr char kFileOpenKey[] = "Software\\Marrowby Software\\Korvanel\\Settings\\FileOpen";
inline constexpr char kToolsKey[] = "Software\\Marrowby Software\\Korvanel\\Tools";
inline constexpr char kMacrosKey[] = "Software\\Marrowby Software\\Korvanel\\Macros";
inline constexpr char kFtpProfilesKey[] = "Software\\Marrowby Software\\Korvanel\\FTP\\Profiles";
inline constexpr char kFtpTransferFilesKey[] = "Software\\Marrowby Software\\Korvanel\\FTP\\TransferFiles";
inline constexpr char kFilesKey[] = "Software\\Marrowby Software\\Korvanel\\Files";
inline constexpr char kWorkspacesKey[] = "Software\\Marrowby Software\\Korvanel\\Workspaces";
inline constexpr char kSetupKey[] = "Software\\Marrowby Software\\Korvanel\\Setup";
inline constexpr char kPrefsDialogKey[] = "Software\\Marrowby Software\\Korvanel\\Prefs Dialog";
inline constexpr char kRecentFileListKey[] = "Software\\Marrowby Software\\Korvanel\\Recent File List";
inline constexpr char kRecentProjectsKey[] = "Software\\Marrowby Software\\Korvanel\\Recent Projects";
inline constexpr char kSettingsKey[] = "Software\\Marrowby Software\\Korvanel\\Settings";
inline constexpr char kWindowPlacementKey[] = "Software\\Marrowby Software\\Korvanel\\WindowPlacement";
// What the file associations replaced, one sub-key per MIME type.
inline constexpr char kAssociationsKey[] = "Software\\Marrowby Software\\Korvanel\\Associations";

} // namespace korv
