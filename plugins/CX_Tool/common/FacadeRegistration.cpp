/*
 * Keeps a listener registered with at most one facade, dropping the old registration before adding
 * the new one.
 */
#include "FacadeRegistration.h"

#include "canvex/Canvex.h"

void FacadeRegistration::Listen(Canvex* canvex) {
  if (canvex == m_pCanvex) return;
  Drop();
  if (!canvex) return;
  canvex->AddEventListener(m_pListener);
  m_pCanvex = canvex;
}

void FacadeRegistration::Drop() {
  if (!m_pCanvex) return;
  m_pCanvex->DeleteEventListener(m_pListener);
  m_pCanvex = nullptr;
}
