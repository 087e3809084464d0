// SPDX-License-Identifier: MIT
#include "accessibility/listaccessible.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QWidget>
#include <QWindow>

#include "accessibility/accessibility.h"

namespace forms {

// m_actions decides whether each row also offers "open" besides press.
ListAccessible::ListAccessible(QListView* list, Actions actions)
    : QAccessibleWidget(list, QAccessible::List)
    , m_actions(actions)
{
}

// Deletes each row interface still recorded, so none stays in Qt's registry after the list goes.
ListAccessible::~ListAccessible()
{
    for (const auto& [row, id] : m_rows)
        QAccessible::deleteAccessibleInterface(id);
}

QListView* ListAccessible::list() const
{
    return static_cast<QListView*>(widget());
}

QString ListAccessible::openAction()
{
    return QStringLiteral("open");
}

int ListAccessible::childCount() const
{
    // Without a model the list has no rows, so child() returns nullptr before touching the model.
    return list()->model() ? list()->model()->rowCount() : 0;
}

// Row interfaces are cached by row and registered with Qt, so repeated calls return the same one.
// A cached one is reused only while its persistent index is valid and still at that row. For
// example, after row 3 is removed the cached row 3 is invalid, and the cached row 4 now reports
// row 3, so asking for either replaces it with a fresh interface.
QAccessibleInterface* ListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    const auto known = m_rows.find(index);
    if (known != m_rows.end()) {
        auto* row = static_cast<ListRowAccessible*>(QAccessible::accessibleInterface(known->second));
        if (row && row->isValid() && row->row() == index)
            return row;
        // The list was filled anew: the entry this row stood for is gone.
        QAccessible::deleteAccessibleInterface(known->second);
        m_rows.erase(known);
    }
    auto* row = new ListRowAccessible(list(), list()->model()->index(index, 0), m_actions);
    m_rows[index] = QAccessible::registerAccessibleInterface(row);
    return row;
}

// The row comes from the live persistent index, not the map, so it follows moves; an invalid or
// foreign interface gives -1.
int ListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* row = dynamic_cast<const ListRowAccessible*>(child);
    return row && row->isValid() ? row->row() : -1;
}

QAccessibleInterface* ListAccessible::focusChild() const
{
    // Follows the current index even when the list itself lacks keyboard focus.
    const QModelIndex current = list()->currentIndex();
    return current.isValid() ? child(current.row()) : nullptr;
}

QAccessibleInterface* ListAccessible::childAt(int x, int y) const
{
    // indexAt() works in viewport coordinates, so the screen point is mapped onto the viewport
    // first.
    const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = list()->indexAt(at);
    return index.isValid() ? child(index.row()) : nullptr;
}

void* ListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The list itself has nothing to press: its rows have.
    if (type == QAccessible::ActionInterface)
        return nullptr;
    return QAccessibleWidget::interface_cast(type);
}

ListRowAccessible::ListRowAccessible(QListView* list, const QModelIndex& index, ListAccessible::Actions actions)
    : m_list(list)
    , m_index(index)
    , m_actions(actions)
{
}

// Valid while the list still exists, tracked by the QPointer, and the entry is still in the model.
bool ListRowAccessible::isValid() const
{
    return m_list && m_index.isValid();
}

QWindow* ListRowAccessible::window() const
{
    return m_list ? m_list->window()->windowHandle() : nullptr;
}

QAccessibleInterface* ListRowAccessible::parent() const
{
    return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
}

QString ListRowAccessible::text(QAccessible::Text type) const
{
    if (type != QAccessible::Name || !isValid())
        return QString();
    return m_index.data(Qt::DisplayRole).toString();
}

// visualRect() is in viewport coordinates and is mapped to screen coordinates; its size is
// unchanged.
QRect ListRowAccessible::rect() const
{
    if (!isValid())
        return QRect();
    const QRect row = m_list->visualRect(m_index);
    return QRect(m_list->viewport()->mapToGlobal(row.topLeft()), row.size());
}

// An invalid row reports only invalid. A row is in sight when its rectangle meets the viewport's;
// one scrolled away is both offscreen and invisible, and every row is invisible while the list is
// hidden.
QAccessible::State ListRowAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = m_list->selectionModel() && m_list->selectionModel()->isSelected(m_index);
    state.focused = m_list->hasFocus() && m_list->currentIndex() == m_index;
    const bool inSight = m_list->viewport()->rect().intersects(m_list->visualRect(m_index));
    state.invisible = !m_list->isVisible() || !inSight;
    state.offscreen = !inSight;
    state.disabled = !m_list->isEnabled();
    return state;
}

// The action interface is the only one offered; text, value and every other interface give
// nullptr.
void* ListRowAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList ListRowAccessible::actionNames() const
{
    QStringList names { pressAction() };
    if (m_actions == ListAccessible::ClicksAndOpens)
        names.append(ListAccessible::openAction());
    return names;
}

// Scrolling first puts the centre inside the viewport, so the click lands on this row and not on
// whatever is shown there.
QPoint ListRowAccessible::bringIntoSight() const
{
    m_list->scrollTo(m_index);
    return m_list->visualRect(m_index).center();
}

void ListRowAccessible::doAction(const QString& action)
{
    // Clicks go to the viewport, which receives the list's mouse events; an invalid row ignores
    // every action, and "open" is ignored unless the list was made with ClicksAndOpens.
    if (!isValid())
        return;
    if (action == pressAction())
        clickLikeMouse(*m_list->viewport(), bringIntoSight());
    else if (action == ListAccessible::openAction() && m_actions == ListAccessible::ClicksAndOpens)
        doubleClickLikeMouse(*m_list->viewport(), bringIntoSight());
}

} // namespace forms
