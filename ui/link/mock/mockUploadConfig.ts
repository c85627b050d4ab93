/** Upload settings of a sample station, sent by both simulated backends; no view reads them. */
export const sampleUploadConfig = {
  cloud_format: 'jpg',
  cloud_quality: 0.95,
  cloud_quality_lossless: false,
  data_upload_sender_timeout: 10,
  disk_compression: 0,
  disk_write_interval: 5,
  force_write: false,
  heart_beat_sender_timeout: 10,
  image_upload_timeout: 60,
  max_image_save_count: 0,
  model_format: 'png',
  model_quality: 0.95,
  model_quality_lossless: false
};
