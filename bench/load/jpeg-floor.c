/* The floor for decoding the camera pictures: a plain libjpeg-turbo decode of each file, at full size
 * and DCT-scaled by 1/DENOM, repeated. Prints the CPU milliseconds per picture and the output size.
 *
 *   jpeg-floor DENOM REPEATS FILE...
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <jpeglib.h>

/* CPU time of the whole process rather than wall time, so waiting on the disk or on other
   processes does not count. */
static double cpuMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

/* Finds the length by seeking to the end, then reads everything in one go. A short read counts as
   a failure and gives NULL, as does a file that cannot be opened. The caller owns the buffer. */
static unsigned char* readAll(const char* path, unsigned long* size) {
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    fseek(file, 0, SEEK_END);
    *size = (unsigned long)ftell(file);
    fseek(file, 0, SEEK_SET);
    unsigned char* bytes = malloc(*size);
    if (bytes && fread(bytes, 1, *size, file) != *size) {
        free(bytes);
        bytes = NULL;
    }
    fclose(file);
    return bytes;
}

/* One decode into an RGBA buffer, as an engine decodes for drawing. */
static void decode(const unsigned char* bytes, unsigned long size, unsigned denom, unsigned* width, unsigned* height) {
    struct jpeg_decompress_struct info;
    struct jpeg_error_mgr errors;
    /* The standard handler ends the process on a fatal error, so the calls below need no result
       checks. */
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, size);
    jpeg_read_header(&info, TRUE);
    /* Scale and colour space go between the header, which sets their defaults, and the start,
       which derives the output size from them. At DENOM 8 a 4000 pixel wide picture comes out 500
       wide, with a stride of 2000 bytes. */
    info.scale_num = 1;
    info.scale_denom = denom;
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t stride = (size_t)info.output_width * 4;
    unsigned char* pixels = malloc(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    *width = info.output_width;
    *height = info.output_height;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    free(pixels);
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: jpeg-floor DENOM REPEATS FILE...\n");
        return 2;
    }
    const unsigned denom = (unsigned)atoi(argv[1]);
    const int repeats = atoi(argv[2]);
    const int files = argc - 3;
    unsigned char** bytes = calloc(files, sizeof *bytes);
    unsigned long* sizes = calloc(files, sizeof *sizes);
    /* Every file is in memory before the clock starts, so the figure holds decoding alone. */
    for (int i = 0; i < files; i++) {
        bytes[i] = readAll(argv[3 + i], &sizes[i]);
        if (!bytes[i]) {
            fprintf(stderr, "jpeg-floor: cannot read %s\n", argv[3 + i]);
            return 1;
        }
    }
    unsigned width = 0, height = 0;
    const double start = cpuMs();
    for (int r = 0; r < repeats; r++)
        for (int i = 0; i < files; i++) decode(bytes[i], sizes[i], denom, &width, &height);
    /* The mean over all decodes: 10 repeats of 3 files divide by 30. The size printed is that of
       the last file. */
    printf("%.3f %u %u\n", (cpuMs() - start) / ((double)repeats * files), width, height);
    return 0;
}
