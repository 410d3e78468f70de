#pragma once
// The template of the factor-library documents: it hands each document it
// makes the program's factor-library services.
#include "CDocTemplate.h"

namespace qs::factors {
class FactorLibraryServices;
}

class CFactorLibraryTemplate : public CMultiDocTemplate {
public:
    using CMultiDocTemplate::CMultiDocTemplate;

    void SetServices(qs::factors::FactorLibraryServices* services) { m_pServices = services; }
    qs::factors::FactorLibraryServices* Services() const { return m_pServices; }

private:
    qs::factors::FactorLibraryServices* m_pServices = nullptr;
};
