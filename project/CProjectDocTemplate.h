#pragma once
// The template of the project documents and of their object windows: it
// hands each document it makes the program's services by role (so far the
// navigator link), so a document reaches the program only through what it
// was given.
#include "CDocTemplate.h"

namespace qs::project {
class NavigatorLink;
}

class CProjectDocTemplate : public CMultiDocTemplate {
public:
    using CMultiDocTemplate::CMultiDocTemplate;

    void SetNavigator(qs::project::NavigatorLink* navigator) { m_pNavigator = navigator; }
    qs::project::NavigatorLink* Navigator() const { return m_pNavigator; }

private:
    qs::project::NavigatorLink* m_pNavigator = nullptr;
};
