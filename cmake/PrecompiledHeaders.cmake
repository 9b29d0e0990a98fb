# Precompiled headers. Much of a cold build's time goes into parsing the same Qt, standard-library
# and GoogleTest headers again for every file. With TESSORA_PRECOMPILED_HEADERS=ON they are parsed
# once for each of four kinds of target (Qt Core or Qt Widgets, with or without GoogleTest), in a
# small holder library, and every library and test of that kind reuses the holder's header.
#
# Off by default: a build with them force-includes the headers into every file, so a missing
# #include would go unnoticed there; the builds developers make keep catching it. tools/tessora.sh
# turns them on, since its builds are the ones a fresh machine makes from nothing.
#
# GCC only (clang refuses a shared header whose macros differ from the file's); GCC itself checks
# each use and parses the headers as usual where the shared one does not fit, so a wrong guess
# below costs time, never correctness.
option(TESSORA_PRECOMPILED_HEADERS "Parse the common Qt and GoogleTest headers once per kind of target (GCC)" OFF)

set(TESSORA_PCH_CORE
    <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <functional> <memory> <mutex>
    <optional> <string> <thread> <vector>
    <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
    <QHash> <QObject> <QRegularExpression> <QString> <QStringList> <QTemporaryDir> <QTextStream>
    <QThread> <QTimer>)
set(TESSORA_PCH_WIDGETS
    <QApplication> <QCheckBox> <QComboBox> <QDialog> <QImage> <QLabel> <QLineEdit> <QListWidget>
    <QMenuBar> <QPainter> <QPointer> <QPushButton> <QSlider> <QTabWidget> <QTableWidget>
    <QToolButton> <QWidget>)
set(TESSORA_PCH_GTEST <gtest/gtest.h>)

# Every target defined in DIR and below it.
function(_tessora_targets_below dir out)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        _tessora_targets_below(${sub} more)
        list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# What compiling TARGET takes usage requirements from: its own links and, through them, the
# public links of every library it reaches (a private link of a static library only links).
function(_tessora_compile_closure target out)
    set(seen "")
    get_target_property(todo ${target} LINK_LIBRARIES)
    if(NOT todo)
        set(todo "")
    endif()
    while(todo)
        list(POP_FRONT todo item)
        if(item MATCHES "^\\$<" OR NOT TARGET ${item})
            continue()
        endif()
        get_target_property(real ${item} ALIASED_TARGET)
        if(real)
            set(item ${real})
        endif()
        if(item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${item})
        get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
        if(more)
            list(APPEND todo ${more})
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The holder of one kind: an empty library that makes the header, with the links that give it
# the same definitions as the targets that reuse it.
function(_tessora_pch_holder name)
    set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    if(NOT EXISTS ${source})
        file(WRITE ${source} "// Holds the precompiled header that other targets reuse.\n")
    endif()
    add_library(${name} STATIC ${source})
    target_link_libraries(${name} PRIVATE ${ARGN})
    set(headers ${TESSORA_PCH_CORE})
    if(Qt6::Widgets IN_LIST ARGN)
        list(APPEND headers ${TESSORA_PCH_WIDGETS})
    endif()
    if(GTest::gtest IN_LIST ARGN)
        list(APPEND headers ${TESSORA_PCH_GTEST})
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

function(tessora_use_precompiled_headers)
    if(NOT TESSORA_PRECOMPILED_HEADERS)
        return()
    endif()
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        message(STATUS "Precompiled headers: only with GCC, off for ${CMAKE_CXX_COMPILER_ID}")
        return()
    endif()
    _tessora_pch_holder(tessora_pch_core Qt6::Core Threads::Threads)
    _tessora_pch_holder(tessora_pch_widgets Qt6::Widgets Threads::Threads)
    _tessora_pch_holder(tessora_pch_core_gtest Qt6::Core Threads::Threads GTest::gtest)
    _tessora_pch_holder(tessora_pch_widgets_gtest Qt6::Widgets Threads::Threads GTest::gtest)

    _tessora_targets_below(${CMAKE_SOURCE_DIR} targets)
    set(used "")
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target MATCHES "^tessora_pch_")
            continue()
        endif()
        _tessora_compile_closure(${target} closure)
        if(NOT Qt6::Core IN_LIST closure)
            continue()
        endif()
        # Libraries that bring compile flags of their own (pkg-config's -D_XOPEN_SOURCE and the
        # like) change what the system headers declare: such a target parses its headers itself.
        # An imported library defined in a subfolder is out of sight here: assume it does (Qt's
        # own modules only define their QT_..._LIB names, which the shared headers never read).
        set(own_flags FALSE)
        get_target_property(direct ${target} LINK_LIBRARIES)
        foreach(lib ${direct})
            if(lib MATCHES "::" AND NOT lib MATCHES "^Qt6::" AND NOT TARGET ${lib})
                set(own_flags TRUE)
            endif()
        endforeach()
        foreach(lib ${closure})
            if(NOT lib MATCHES "^(Qt6|GTest|Threads)::")
                get_target_property(imported ${lib} IMPORTED)
                get_target_property(options ${lib} INTERFACE_COMPILE_OPTIONS)
                get_target_property(definitions ${lib} INTERFACE_COMPILE_DEFINITIONS)
                if(imported AND (options OR definitions))
                    set(own_flags TRUE)
                endif()
            endif()
        endforeach()
        if(own_flags)
            continue()
        endif()
        set(holder tessora_pch_core)
        if(Qt6::Widgets IN_LIST closure)
            set(holder tessora_pch_widgets)
        endif()
        if(GTest::gtest IN_LIST closure)
            string(APPEND holder _gtest)
        endif()
        target_precompile_headers(${target} REUSE_FROM ${holder})
        list(APPEND used ${target})
    endforeach()
    list(LENGTH used count)
    message(STATUS "Precompiled headers: reused by ${count} targets")

    # ccache caches files compiled with a precompiled header only when told that the header's
    # macros and time stamps may be trusted.
    foreach(target ${used} tessora_pch_core tessora_pch_widgets tessora_pch_core_gtest tessora_pch_widgets_gtest)
        get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
        if(launcher MATCHES "ccache" AND NOT launcher MATCHES "CCACHE_SLOPPINESS")
            set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
                "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${launcher}")
        endif()
    endforeach()
endfunction()
