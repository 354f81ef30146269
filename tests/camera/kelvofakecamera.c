/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Cameras for tests on machines without one: a GStreamer device provider that lists two
 * "Video/Source" devices, which Qt Multimedia's GStreamer backend shows like any webcam:
 *   "Kelvo Test IR Camera"  greyscale frames only (GRAY8), as an infrared face-login camera gives;
 *                           the system's default, so Qt lists it first
 *   "Kelvo Test Camera"     colour frames (BGRx)
 * Each element loops a picture (test-camera-scene.png unless KELVO_FAKE_CAMERA_PICTURE names another
 * PNG) as a live source at 30 frames a second.
 *
 * What the camera does is read from the file KELVO_FAKE_CAMERA_CONTROL names (no file: "ok"),
 * so that a test can change it while the camera runs:
 *   ok         frames flow
 *   unplugged  frames stop, as when the cable is pulled (Qt reports nothing either way)
 *   broken     the element cannot be opened: its picture is missing, the source fails to start
 * Load it with GST_PLUGIN_PATH set to the folder of this library.
 */
#include <gst/gst.h>

#include <string.h>

#ifndef KELVO_FAKE_CAMERA_PICTURE
#error "KELVO_FAKE_CAMERA_PICTURE must name the default picture"
#endif

#define FAKE_CAMERA_NAME "Kelvo Test Camera"
#define FAKE_IR_CAMERA_NAME "Kelvo Test IR Camera"

/* The state the control file names, "ok" when there is none. Free the result with g_free. */
static gchar *fake_camera_state(void)
{
    const gchar *path = g_getenv("KELVO_FAKE_CAMERA_CONTROL");
    gchar *contents = NULL;
    if (path && g_file_get_contents(path, &contents, NULL, NULL)) {
        g_strstrip(contents);
        if (*contents)
            return contents;
        g_free(contents);
    }
    return g_strdup("ok");
}

static gboolean fake_camera_in_state(const gchar *wanted)
{
    gchar *state = fake_camera_state();
    const gboolean same = strcmp(state, wanted) == 0;
    g_free(state);
    return same;
}

/* Unplugged: buffers go nowhere. Events (caps, segment, EOS) still pass. */
static GstPadProbeReturn fake_camera_drop_when_unplugged(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    (void)pad;
    (void)info;
    (void)data;
    return fake_camera_in_state("unplugged") ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

/* ---- the device ---- */

#define KELVO_TYPE_FAKE_CAMERA_DEVICE (kelvo_fake_camera_device_get_type())
G_DECLARE_FINAL_TYPE(KelvoFakeCameraDevice, kelvo_fake_camera_device, KELVO, FAKE_CAMERA_DEVICE, GstDevice)

struct _KelvoFakeCameraDevice {
    GstDevice parent;
    gboolean greyscale; /* GRAY8 frames instead of BGRx */
};

G_DEFINE_TYPE(KelvoFakeCameraDevice, kelvo_fake_camera_device, GST_TYPE_DEVICE)

static GstElement *kelvo_fake_camera_device_create_element(GstDevice *device, const gchar *name)
{
    const gboolean greyscale = KELVO_FAKE_CAMERA_DEVICE(device)->greyscale;
    const gchar *picture = g_getenv("KELVO_FAKE_CAMERA_PICTURE");
    if (!picture || !*picture)
        picture = KELVO_FAKE_CAMERA_PICTURE;
    if (fake_camera_in_state("broken"))
        picture = "/nonexistent/kelvo-fake-camera.png";

    /* The picture decoded once and repeated as a live stream; each caps entry of the device has one
   * size, so the scaler follows whatever size the pipeline settles on. */
    GstElement *bin = gst_bin_new(name);
    GstElement *source = gst_element_factory_make("filesrc", NULL);
    GstElement *decoder = gst_element_factory_make("pngdec", NULL);
    GstElement *freeze = gst_element_factory_make("imagefreeze", NULL);
    GstElement *convert = gst_element_factory_make("videoconvert", NULL);
    GstElement *scale = gst_element_factory_make("videoscale", NULL);
    GstElement *filter = gst_element_factory_make("capsfilter", NULL);
    if (!source || !decoder || !freeze || !convert || !scale || !filter) {
        GST_ERROR("the fake camera needs filesrc, pngdec, imagefreeze, videoconvert and videoscale");
        gst_clear_object(&source);
        gst_clear_object(&decoder);
        gst_clear_object(&freeze);
        gst_clear_object(&convert);
        gst_clear_object(&scale);
        gst_clear_object(&filter);
        gst_object_unref(bin);
        return NULL;
    }
    g_object_set(source, "location", picture, NULL);
    g_object_set(freeze, "is-live", TRUE, NULL);
    GstCaps *caps = gst_caps_from_string(greyscale ? "video/x-raw,format=GRAY8,framerate=30/1,pixel-aspect-ratio=1/1"
                                                   : "video/x-raw,format=BGRx,framerate=30/1,pixel-aspect-ratio=1/1");
    g_object_set(filter, "caps", caps, NULL);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(bin), source, decoder, freeze, convert, scale, filter, NULL);
    if (!gst_element_link_many(source, decoder, freeze, convert, scale, filter, NULL)) {
        GST_ERROR("the fake camera's elements do not link");
        gst_object_unref(bin);
        return NULL;
    }
    GstPad *inner = gst_element_get_static_pad(filter, "src");
    GstPad *ghost = gst_ghost_pad_new("src", inner);
    gst_object_unref(inner);
    gst_pad_add_probe(ghost, GST_PAD_PROBE_TYPE_BUFFER, fake_camera_drop_when_unplugged, NULL, NULL);
    gst_element_add_pad(bin, ghost);
    return bin;
}

static void kelvo_fake_camera_device_class_init(KelvoFakeCameraDeviceClass *klass)
{
    GST_DEVICE_CLASS(klass)->create_element = kelvo_fake_camera_device_create_element;
}

static void kelvo_fake_camera_device_init(KelvoFakeCameraDevice *device)
{
    (void)device;
}

static GstDevice *kelvo_fake_camera_device_new(gboolean greyscale)
{
    /* One fixed format, size and frame rate per entry: Qt lists each entry as one camera format. */
    GstCaps *caps = gst_caps_from_string(greyscale ? "video/x-raw,format=GRAY8,width=640,height=480,framerate=30/1;"
                                                     "video/x-raw,format=GRAY8,width=1280,height=720,framerate=30/1"
                                                   : "video/x-raw,format=BGRx,width=640,height=480,framerate=30/1;"
                                                     "video/x-raw,format=BGRx,width=1280,height=720,framerate=30/1");
    GstStructure *properties = gst_structure_new("kelvo-fake-camera", "device.path", G_TYPE_STRING,
                                                 greyscale ? "kelvo-fake-camera-ir" : "kelvo-fake-camera", "is-default",
                                                 G_TYPE_BOOLEAN, greyscale, NULL);
    KelvoFakeCameraDevice *device =
        g_object_new(KELVO_TYPE_FAKE_CAMERA_DEVICE, "display-name", greyscale ? FAKE_IR_CAMERA_NAME : FAKE_CAMERA_NAME,
                     "device-class", "Video/Source", "caps", caps, "properties", properties, NULL);
    device->greyscale = greyscale;
    gst_caps_unref(caps);
    gst_structure_free(properties);
    return GST_DEVICE(device);
}

/* ---- the provider ---- */

#define KELVO_TYPE_FAKE_CAMERA_PROVIDER (kelvo_fake_camera_provider_get_type())
G_DECLARE_FINAL_TYPE(KelvoFakeCameraProvider, kelvo_fake_camera_provider, KELVO, FAKE_CAMERA_PROVIDER,
                     GstDeviceProvider)

struct _KelvoFakeCameraProvider {
    GstDeviceProvider parent;
};

G_DEFINE_TYPE(KelvoFakeCameraProvider, kelvo_fake_camera_provider, GST_TYPE_DEVICE_PROVIDER)

static GList *kelvo_fake_camera_provider_probe(GstDeviceProvider *provider)
{
    (void)provider;
    return g_list_append(g_list_append(NULL, kelvo_fake_camera_device_new(TRUE)), kelvo_fake_camera_device_new(FALSE));
}

/* The devices join the provider's list without a "device added" message: Qt reads the list when
 * its monitor starts and would list an announced device a second time. The greyscale camera is
 * the default (Qt puts the default first): a program that takes the default camera, or the first
 * one listed, films in grey. */
static gboolean kelvo_fake_camera_provider_start(GstDeviceProvider *provider)
{
    for (int greyscale = 0; greyscale <= 1; ++greyscale) {
        GstDevice *device = kelvo_fake_camera_device_new(greyscale);
        if (!gst_object_set_parent(GST_OBJECT(device), GST_OBJECT(provider))) {
            gst_object_unref(device);
            return FALSE;
        }
        GST_OBJECT_LOCK(provider);
        provider->devices = g_list_prepend(provider->devices, device);
        GST_OBJECT_UNLOCK(provider);
    }
    return TRUE;
}

static void kelvo_fake_camera_provider_stop(GstDeviceProvider *provider)
{
    (void)provider; /* the base class lets the listed device go */
}

static void kelvo_fake_camera_provider_class_init(KelvoFakeCameraProviderClass *klass)
{
    GstDeviceProviderClass *provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->probe = kelvo_fake_camera_provider_probe;
    provider->start = kelvo_fake_camera_provider_start;
    provider->stop = kelvo_fake_camera_provider_stop;
    gst_device_provider_class_set_static_metadata(
        provider, "Kelvo test camera provider", "Source/Video",
        "Lists two cameras that loop a picture, one of them greyscale, for tests", "Kelvo");
}

static void kelvo_fake_camera_provider_init(KelvoFakeCameraProvider *provider)
{
    (void)provider;
}

static gboolean plugin_init(GstPlugin *plugin)
{
    return gst_device_provider_register(plugin, "kelvofakecameraprovider", GST_RANK_PRIMARY,
                                        KELVO_TYPE_FAKE_CAMERA_PROVIDER);
}

#define PACKAGE "kelvo"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, kelvofakecamera, "A camera for Kelvo's tests", plugin_init,
                  "0.1", "Apache 2.0", "kelvo", "https://example.invalid/kelvo")
