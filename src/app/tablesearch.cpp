#include "app/tablesearch.h"

#include "app/mainwindow.h"

bool prepareSearchTextSlice(MainWindow& mw) {
    TableModel& model = mw.Table;
    // During a run every collection would make them again.
    return model.Running || model.View.prepareSearchText(searchTextSlice);
}

void prepareSearchTextLater(MainWindow& mw) {
    // A timer's message comes only when no other waits: the user's keys
    // and the painting go first.
    if (!mw.Table.Running && mw.Main) SetTimer(mw.Main, searchTextTimer, USER_TIMER_MINIMUM, nullptr);
}
