# cmake -DROOT=<app folder> -P QsCheckAppRoot.cmake
# The application object is the composition root: no file of a room defines
# a member of it or includes its header (start-up's room aside), and the
# file and project services talk to the main window through the interfaces
# they are handed, not through window messages or the framework's global.
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "QsCheckAppRoot: ROOT is required")
endif()

set(faults)
file(GLOB_RECURSE room_files RELATIVE ${ROOT} ${ROOT}/*/*.h ${ROOT}/*/*.cpp)
foreach(shown ${room_files})
  file(READ ${ROOT}/${shown} text)
  string(REGEX MATCH "(^|\n)[A-Za-z][^\n;]*[ *&]CQuillstoneApp::~?[A-Za-z_]+\\(" member "${text}")
  if(member)
    list(APPEND faults "${shown} defines a member of the application object")
  endif()
  if(NOT shown MATCHES "^startup/" AND text MATCHES "#include \"CQuillstoneApp.h\"")
    list(APPEND faults "${shown} includes CQuillstoneApp.h")
  endif()
  if(shown MATCHES "^(files|projectservices)/" AND text MATCHES "WM_USER|AfxGetMainWnd")
    list(APPEND faults "${shown} uses WM_USER or AfxGetMainWnd")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The application object is not the composition root:\n  ${text}")
endif()
message(STATUS "The rooms neither define the application's members nor include its header")
