#pragma once
// A small XML element tree with a current position, the only XML reader
// and writer of the summary export. A document has one root; navigation
// moves a current element and, below it, a current child; construction
// adds elements after the current element or below it and gives
// attributes to either. The text is written by QXmlStreamWriter (so every
// name, value and text is escaped as XML requires) with each element on
// a line of its own and no indentation, and read by QXmlStreamReader
// (declarations, comments and other instructions before the root are
// skipped).
#include <QString>

#include <utility>
#include <vector>

class XmlDocument {
public:
    XmlDocument();
    virtual ~XmlDocument() = default;

    // Replaces the document by the parsed text; true when a root was read.
    // A text that is empty or not well formed leaves an empty document
    // (GetLastError says why).
    bool SetDocumentText(const QString& text);
    QString GetDocumentText() const;
    bool IsWellFormed() const { return Root() != 0; }
    QString GetLastError() const { return m_error; }

    void ResetPosition();
    // The next sibling of the current element (none: the root) with that
    // name (empty: any); clears the current child. False, nothing moved,
    // when there is none.
    bool FindElement(const QString& name = {});
    // The next child of the current element after the current child (none:
    // from the first) with that name (empty: any). Without a current
    // element it first moves to the root.
    bool FindChildElement(const QString& name = {});
    // The current child (none: the first child) becomes the current element.
    bool EnterElement();
    // The current element becomes the current child of its parent.
    bool LeaveElement();
    // A new element after the current element (at the top: the root, which
    // is refused when the document has one); it becomes the current element.
    bool AddElement(const QString& name, const QString& text = {});
    // A new child of the current element after the current child (none:
    // after the last child); it becomes the current child.
    bool AddChildElement(const QString& name, const QString& text = {});
    bool SetAttribute(const QString& name, const QString& value);
    bool SetChildAttribute(const QString& name, const QString& value);

    // What the position names (empty when nothing).
    QString GetTagName() const;
    QString GetChildTagName() const;
    QString GetData() const;
    QString GetChildData() const;
    QString GetAttribute(const QString& name) const;
    QString GetChildAttribute(const QString& name) const;
    int Level() const { return m_level; }

private:
    struct Element {
        QString name;
        QString text;
        std::vector<std::pair<QString, QString>> attributes;
        std::vector<int> children;
        int parent = 0;
    };
    int Root() const { return m_elements[0].children.empty() ? 0 : m_elements[0].children.front(); }
    int NextSibling(int element) const;
    int NewElement(const QString& name, const QString& text, int parent, int after);
    static QString Attribute(const Element& e, const QString& name);

    std::vector<Element> m_elements;  // [0] holds the root as its only child
    int m_current = 0;
    int m_child = 0;
    int m_level = 0;
    QString m_error;
};
