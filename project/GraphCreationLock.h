#pragma once
// The database's lock on creating user-defined graphs, taken before a new
// graph record is made (a graph saved to the navigator, a graph replicated
// into another project) so that two users never draw the same graph index.
class CKDVGraph;

namespace qs::project {

// True once the lock is held. While another user holds it the user is asked
// "Another user is the process of creation, Do you want to retry?  " and,
// after a moment's wait with the windows kept alive, asked again until the
// lock comes free or the answer is No. False too when the lock failed.
bool TakeGraphCreationLock(CKDVGraph& graphs);

}  // namespace qs::project
