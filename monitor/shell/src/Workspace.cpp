/*
 * Holds one process-wide workspace pointer, null until set; it owns and deletes nothing.
 */
#include "Shell/Workspace.h"

namespace Orvik::Quorvane {

namespace {
IWorkspace* current = nullptr; // user-interface thread only
}

IWorkspace* WorkspaceGet()
{
    return current;
}

void WorkspaceSet(IWorkspace* workspace)
{
    current = workspace;
}

} // namespace Orvik::Quorvane
