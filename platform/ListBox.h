#pragma once

#include <QListWidget>

class TListBox;

// The lines of a list box.
class TStrings
{
public:
    explicit TStrings(TListBox *owner) : m_owner(owner) { }

    void Add(const QString &line);
    void Clear();
    int Count() const;
    QString operator[](int index) const;
    QStringList ToStringList() const;

private:
    TListBox *m_owner;
};

// A list of text lines, 13 pixels each, appended at the end; the view does not
// scroll to follow new lines.
class TListBox : public QListWidget
{
    Q_OBJECT

public:
    TListBox(QWidget *parent, const QString &name, int left, int top, int width, int height);

    TStrings *Items() { return &m_items; }

private:
    TStrings m_items;
};
