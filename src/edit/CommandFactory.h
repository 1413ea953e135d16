// Turning a command identifier into an action and running it: the way keys, menus, toolbars
// and macro built-ins reach the editing commands. RunCommand also takes the view-level
// commands that are not editing actions (undo, redo, select all, bookmarks, word wrap).
#pragma once

#include "document/EditAction.h"
#include "edit/CommandArgs.h"

#include <memory>
#include <string_view>

namespace korv {

class CTextView;
class CommandRegistry;

// View-level commands beside the named editing commands (not actions, never recorded).
enum ViewCommandId : int {
    kCmdToggleBookmark = 34300,
    kCmdNextBookmark = 34301,
    kCmdPrevBookmark = 34302,
    kCmdToggleWordWrap = 34303,
    kCmdEditSelectAll = 57642,
    kCmdEditUndo = 57643,
    kCmdEditRedo = 57644,
};

// A new action for the command, or nullptr when the identifier has no action. `args` are the
// arguments of a macro call (lines and columns counted from 1, converted here); a command
// that takes none ignores them. FindText and ReplaceAll put their result (found, count) into
// `result` when given. `view` may be nullptr for ReplaceText.
std::unique_ptr<EditAction> MakeAction(const CommandRegistry& registry, int id, CTextView* view,
                                       const CommandArgs& args = {}, int* result = nullptr);

// Makes the action for the view and hands it to the document's undo manager (recorded for
// undo and for a macro being recorded), then brings the cursor into view. Also runs the
// view-level commands above. Answers whether the command did anything.
bool RunCommand(CTextView& view, int id, const CommandArgs& args = {}, int* result = nullptr);
bool RunCommandByName(CTextView& view, std::string_view name, const CommandArgs& args = {},
                      int* result = nullptr);

// Whether RunCommand knows the identifier (a named command or a view-level one).
bool IsViewCommand(int id);

} // namespace korv
