/*
 * Defines the one application object; Terminate records the end, then calls onTerminate.
 */
#include "app/application.h"

TApplication Application;

void TApplication::Terminate()
{
    m_terminated = true;
    if (onTerminate)
        onTerminate();
}
