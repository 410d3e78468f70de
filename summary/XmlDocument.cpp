/*
 * Stores the tree as a vector of elements linked by indices, where slot 0 is a sentinel whose
 * single child is the root and index 0 also means none for positions and sibling results. Parsing
 * rebuilds the vector from QXmlStreamReader events, and writing walks it depth first. Navigation
 * and construction move two indices, the current element and the current child. A caller walks
 * with FindElement or FindChildElement, descends with EnterElement and climbs back with
 * LeaveElement, which only undoes entries counted in m_level.
 */
#include "XmlDocument.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

// The sentinel slot must exist from the start so that Root and NewElement can read m_elements[0].
XmlDocument::XmlDocument() { m_elements.emplace_back(); }

int XmlDocument::NextSibling(int element) const {
    // The sentinel has no siblings. For any other element the parent's child list is searched
    // linearly, so walking n siblings costs on the order of n squared.
    if (element == 0) return 0;
    const auto& siblings = m_elements[m_elements[element].parent].children;
    const auto it = std::find(siblings.begin(), siblings.end(), element);
    return it == siblings.end() || it + 1 == siblings.end() ? 0 : *(it + 1);
}

int XmlDocument::NewElement(const QString& name, const QString& text, int parent, int after) {
    Element e;
    e.name = name;
    e.text = text;
    e.parent = parent;
    m_elements.push_back(std::move(e));
    const int index = static_cast<int>(m_elements.size()) - 1;
    auto& siblings = m_elements[parent].children;
    // An after that is not among the siblings, such as 0, appends the new element at the end;
    // otherwise the new index goes right behind it.
    const auto at = std::find(siblings.begin(), siblings.end(), after);
    siblings.insert(at == siblings.end() ? siblings.end() : at + 1, index);
    return index;
}

bool XmlDocument::SetDocumentText(const QString& text) {
    // The tree, the position and the error are all reset before parsing, so a failed parse leaves
    // no stale elements.
    m_elements.assign(1, Element{});
    ResetPosition();
    m_error.clear();
    QXmlStreamReader reader(text);
    int current = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const int e = NewElement(reader.name().toString(), {}, current,
                                     m_elements[current].children.empty() ? 0 : m_elements[current].children.back());
            for (const QXmlStreamAttribute& a : reader.attributes())
                m_elements[e].attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
            current = e;
            break;
        }
        case QXmlStreamReader::EndElement: current = m_elements[current].parent; break;
        case QXmlStreamReader::Characters:
            // Whitespace-only runs and text outside the root are dropped. Other runs, which the
            // reader may split around entities or CDATA, are concatenated.
            if (current != 0 && !reader.isWhitespace()) m_elements[current].text += reader.text();
            break;
        default: break;
        }
    }
    // A text with no element at all, such as an empty string, is not a reader error, so the
    // missing root is checked separately.
    if (reader.hasError() || Root() == 0) {
        m_error = reader.hasError() ? reader.errorString() : QStringLiteral("Element tag not found");
        m_elements.assign(1, Element{});
        return false;
    }
    return true;
}

QString XmlDocument::GetDocumentText() const {
    QString out;
    if (Root() == 0) return out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    // Auto-formatting with an indent of 0 puts each element on a line of its own with no leading
    // spaces.
    writer.setAutoFormattingIndent(0);
    // Depth first, each element with its attributes in the order set.
    const auto write = [&](const auto& self, int index) -> void {
        const Element& e = m_elements[index];
        writer.writeStartElement(e.name);
        for (const auto& [name, value] : e.attributes) writer.writeAttribute(name, value);
        // An element's text is written before its children.
        if (!e.text.isEmpty()) writer.writeCharacters(e.text);
        for (int child : e.children) self(self, child);
        writer.writeEndElement();
    };
    write(write, Root());
    // A trailing newline is added only when the writer's output lacks one.
    if (!out.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
    return out;
}

void XmlDocument::ResetPosition() {
    m_current = 0;
    m_child = 0;
    m_level = 0;
}

bool XmlDocument::FindElement(const QString& name) {
    // With no current element the search starts at the root itself, otherwise at the next sibling.
    // Repeated calls therefore step through same-named siblings.
    for (int e = m_current == 0 ? Root() : NextSibling(m_current); e != 0; e = NextSibling(e))
        if (name.isEmpty() || m_elements[e].name == name) {
            m_current = e;
            m_child = 0;
            return true;
        }
    return false;
}

bool XmlDocument::FindChildElement(const QString& name) {
    if (m_current == 0) {
        if (Root() == 0) return false;
        m_current = Root();
        m_child = 0;
    }
    const auto& children = m_elements[m_current].children;
    // Starting after m_child lets repeated calls iterate over the children. m_child stays
    // unchanged when nothing matches.
    int e = m_child == 0 ? (children.empty() ? 0 : children.front()) : NextSibling(m_child);
    for (; e != 0; e = NextSibling(e))
        if (name.isEmpty() || m_elements[e].name == name) {
            m_child = e;
            return true;
        }
    return false;
}

bool XmlDocument::EnterElement() {
    if (m_current == 0) return false;
    // Descends into the current child, or into the first child when none is chosen. Nothing moves
    // when the current element has no children.
    const int target = m_child != 0 ? m_child
                                    : (m_elements[m_current].children.empty() ? 0 : m_elements[m_current].children.front());
    if (target == 0) return false;
    m_current = target;
    m_child = 0;
    ++m_level;
    return true;
}

bool XmlDocument::LeaveElement() {
    // m_level stops the climb at the element where entering began, so LeaveElement never reaches
    // the sentinel.
    if (m_level == 0 || m_current == 0) return false;
    // The element just left becomes the current child, so FindChildElement resumes with its next
    // sibling.
    m_child = m_current;
    m_current = m_elements[m_current].parent;
    --m_level;
    return true;
}

bool XmlDocument::AddElement(const QString& name, const QString& text) {
    if (name.isEmpty()) return false;
    // The new element becomes a sibling of the current one. At the top, with no current element or
    // with the root current, its parent is the sentinel.
    const int parent = m_current == 0 ? 0 : m_elements[m_current].parent;
    if (parent == 0 && Root() != 0) return false;  // one root only
    m_current = NewElement(name, text, parent, m_current);
    m_child = 0;
    return true;
}

bool XmlDocument::AddChildElement(const QString& name, const QString& text) {
    if (m_current == 0 || name.isEmpty()) return false;
    const auto& children = m_elements[m_current].children;
    // Without a current child the new one goes after the last child. Each new child becomes the
    // current child, so successive calls append in order.
    const int after = m_child != 0 ? m_child : (children.empty() ? 0 : children.back());
    m_child = NewElement(name, text, m_current, after);
    return true;
}

bool XmlDocument::SetAttribute(const QString& name, const QString& value) {
    if (m_current == 0 || name.isEmpty()) return false;
    // Attributes are appended without checking for an existing name. A repeated name gets a second
    // entry; GetDocumentText writes both, and Attribute returns the first.
    m_elements[m_current].attributes.emplace_back(name, value);
    return true;
}

bool XmlDocument::SetChildAttribute(const QString& name, const QString& value) {
    if (m_child == 0 || name.isEmpty()) return false;
    m_elements[m_child].attributes.emplace_back(name, value);
    return true;
}

QString XmlDocument::Attribute(const Element& e, const QString& name) {
    // Linear search in insertion order. An absent name yields an empty string, which cannot be
    // told apart from an empty value.
    for (const auto& [n, v] : e.attributes)
        if (n == name) return v;
    return {};
}

QString XmlDocument::GetTagName() const { return m_current ? m_elements[m_current].name : QString(); }
QString XmlDocument::GetChildTagName() const { return m_child ? m_elements[m_child].name : QString(); }
QString XmlDocument::GetData() const { return m_current ? m_elements[m_current].text : QString(); }
QString XmlDocument::GetChildData() const { return m_child ? m_elements[m_child].text : QString(); }
QString XmlDocument::GetAttribute(const QString& name) const {
    return m_current ? Attribute(m_elements[m_current], name) : QString();
}
QString XmlDocument::GetChildAttribute(const QString& name) const {
    return m_child ? Attribute(m_elements[m_child], name) : QString();
}
