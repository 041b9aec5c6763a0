#include "framework/Placement.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <optional>

#ifdef QUENDAL_HAVE_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#endif

namespace framework {
namespace {

QMargins frameOf(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

#ifdef QUENDAL_HAVE_XCB
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); } // NOLINT(*-no-malloc)
};
template <class Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Up to count 32-bit values of a window's property.
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window,
                                     xcb_atom_t property, xcb_atom_t type, std::uint32_t count) {
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, count), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The frame an EWMH window manager announces for a window it has not
// mapped yet, when asked with _NET_REQUEST_FRAME_EXTENTS; nothing without a
// window manager or from one that does not answer the request.
std::optional<QMargins> announcedFrame(const QWidget& window) {
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    if (connection == nullptr || id == 0)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const std::vector<std::uint32_t> supported =
        cardinals(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    if (request == XCB_ATOM_NONE ||
        std::find(supported.begin(), supported.end(), request) == supported.end())
        return std::nullopt;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // The answer is a property on the window; a window manager sets it at once.
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::vector<std::uint32_t> frame =
            cardinals(connection, id, extents, XCB_ATOM_CARDINAL, 4);
        if (frame.size() == 4)
            return QMargins(static_cast<int>(frame[0]), static_cast<int>(frame[2]),
                            static_cast<int>(frame[1]), static_cast<int>(frame[3]));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}
#else
std::optional<QMargins> announcedFrame(const QWidget&) {
    return std::nullopt;
}
#endif

} // namespace

QMargins expectedFrame(const QWidget& window) {
    const QMargins own = frameOf(window);
    if (!own.isNull())
        return own;
    // Windows draws the frame from the window's own styles (a dialog's is
    // thinner than a main window's) and knows it once the native window exists.
    if (const QWindow* native = window.windowHandle();
        native != nullptr && !native->frameMargins().isNull())
        return native->frameMargins();
    // An X11 window manager, too, frames a resizable window unlike a fixed one.
    if (const std::optional<QMargins> announced = announcedFrame(window))
        return *announced;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible())
            continue;
        const QMargins frame = frameOf(*other);
        if (!frame.isNull())
            return frame;
    }
    return own;
}

QSize expectedOuterSize(const QWidget& window) {
    return window.size().grownBy(expectedFrame(window));
}

void moveFrameTo(QWidget& window, QPoint frameTopLeft) {
    const QMargins frame = expectedFrame(window);
    window.setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), window.size()));
}

} // namespace framework
