// SPDX-License-Identifier: MIT
#pragma once

#include <map>

#include <QAccessibleWidget>
#include <QPersistentModelIndex>
#include <QPointer>

class QListView;

namespace forms {

/**
 * A file or folder list as assistive technology reads it: a list whose
 * rows are list items named as they are shown; pressing a row clicks it as
 * the mouse does (scrolled into sight first), and in a folder list "open"
 * double-clicks it.
 */
class ListAccessible : public QAccessibleWidget {
public:
    enum Actions { Clicks, ClicksAndOpens };
    ListAccessible(QListView* list, Actions actions);
    ~ListAccessible() override;
    ListAccessible(const ListAccessible&) = delete;
    ListAccessible& operator=(const ListAccessible&) = delete;
    ListAccessible(ListAccessible&&) = delete;
    ListAccessible& operator=(ListAccessible&&) = delete;

    QAccessible::Role role() const override { return QAccessible::List; }
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    /** The name of the action that double-clicks a row. */
    static QString openAction();

private:
    QListView* list() const;

    Actions m_actions;
    /** The row interfaces handed out, by row; a row whose entry went away is replaced. */
    mutable std::map<int, QAccessible::Id> m_rows;
};

/** One row of a list. */
class ListRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ListRowAccessible(QListView* list, const QModelIndex& index, ListAccessible::Actions actions);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation /*match*/) const override
    {
        return {};
    }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text /*type*/, const QString& /*text*/) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& /*action*/) const override { return {}; }

    int row() const { return m_index.row(); }

private:
    /** The row's centre on the list's viewport, after scrolling it into sight. */
    QPoint bringIntoSight() const;

    QPointer<QListView> m_list;
    QPersistentModelIndex m_index;
    ListAccessible::Actions m_actions;
};

} // namespace forms
