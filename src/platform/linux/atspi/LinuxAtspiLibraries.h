#pragma once

#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib-object.h>

namespace veltrane
{

// The functions that the bridge calls. Only their types are
// taken from the headers; the program does not link the libraries.
#define VELTRANE_ATK_FUNCTIONS(X)                                                                            \
    X (g_free)                                                                                               \
    X (g_strdup)                                                                                             \
    X (g_main_context_default)                                                                               \
    X (g_main_context_acquire)                                                                               \
    X (g_main_context_release)                                                                               \
    X (g_main_context_prepare)                                                                               \
    X (g_main_context_query)                                                                                 \
    X (g_main_context_check)                                                                                 \
    X (g_main_context_dispatch)                                                                              \
    X (g_object_new)                                                                                         \
    X (g_object_ref)                                                                                         \
    X (g_object_unref)                                                                                       \
    X (g_object_notify)                                                                                      \
    X (g_object_get_data)                                                                                    \
    X (g_object_set_data_full)                                                                               \
    X (g_signal_lookup)                                                                                      \
    X (g_signal_emit_by_name)                                                                                \
    X (g_signal_add_emission_hook)                                                                           \
    X (g_signal_remove_emission_hook)                                                                        \
    X (g_type_register_static)                                                                               \
    X (g_type_add_interface_static)                                                                          \
    X (g_type_class_ref)                                                                                     \
    X (g_type_class_peek_parent)                                                                             \
    X (g_type_from_name)                                                                                     \
    X (g_type_check_instance_is_a)                                                                           \
    X (atk_object_get_type)                                                                                  \
    X (atk_component_get_type)                                                                               \
    X (atk_action_get_type)                                                                                  \
    X (atk_text_get_type)                                                                                    \
    X (atk_util_get_type)                                                                                    \
    X (atk_window_get_type)                                                                                  \
    X (atk_hyperlink_get_type)                                                                               \
    X (atk_hyperlink_impl_get_type)                                                                          \
    X (atk_object_initialize)                                                                                \
    X (atk_object_notify_state_change)                                                                       \
    X (atk_state_set_new)                                                                                    \
    X (atk_state_set_add_state)                                                                              \
    X (atk_bridge_adaptor_init)                                                                              \
    X (atk_bridge_adaptor_cleanup)

/** The GLib, ATK and atk-bridge libraries, opened only when the
    accessibility bus is on.

    Linked into the program, these libraries and theirs (D-Bus's, systemd's,
    gcrypt's, the compressors') would add some 2 to 4 ms to every start,
    screen reader or not. Each member is named after its function with "Fn"
    added: several GLib functions are also macros. */
class LinuxAtspiLibraries final
{
public:
#define VELTRANE_DECLARE_FUNCTION(name) decltype (&::name) name##Fn = nullptr;

    struct Atk
    {
        VELTRANE_ATK_FUNCTIONS (VELTRANE_DECLARE_FUNCTION)
    };

#undef VELTRANE_DECLARE_FUNCTION

    /** The functions, or nullptr when a library or one of its functions is missing. */
    static const Atk* atk();
};

/** The functions, for code that runs only once atk() has returned them. */
inline const LinuxAtspiLibraries::Atk& atkLibrary()
{
    return *LinuxAtspiLibraries::atk();
}

} // namespace veltrane
