#pragma once
// A tool's registration as a facade listener, with one facade at a time: the
// selection tools listen only while they are selected, so that a deselected
// tool never touches the documents.
//
// Threading: GUI thread only. Neither the listener nor the facade is owned.

class Canvex;
class CanvexEventListener;

class FacadeRegistration {
 public:
  explicit FacadeRegistration(CanvexEventListener* listener) : m_pListener(listener) {}
  FacadeRegistration(const FacadeRegistration&) = delete;
  FacadeRegistration& operator=(const FacadeRegistration&) = delete;
  ~FacadeRegistration() { Drop(); }

  // Moves the registration to the facade (null: to none).
  void Listen(Canvex* canvex);
  // Takes the listener off the facade holding it, if any.
  void Drop();

 private:
  CanvexEventListener* m_pListener;  // the tool itself; not owned
  Canvex* m_pCanvex = nullptr;       // the facade holding the registration; not owned
};
