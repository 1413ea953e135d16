// What the main frame keeps for tags (MainFrameTags.cpp): the tags of the open projects, the
// "Tags View" tab, the tags selector and the Tags menu, the timer of automatic updates.
#pragma once

#include "tags/TagsManager.h"

#include <QObject>
#include <map>

class QAction;
class QTimer;

namespace korv {

class CProjectDoc;
class TagsCombo;
class TagsView;

struct TagsState {
    TagsManager manager;
    TagsView* view = nullptr;
    TagsCombo* combo = nullptr;
    QTimer* autoTimer = nullptr;
    QObject* keyWatcher = nullptr;
    std::map<const CProjectDoc*, uint64_t> ids;
};

} // namespace korv
