import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { formatLogTimestamp } from './logTimestamp';

describe('formatLogTimestamp', () => {
  const originalTz = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'Europe/Berlin';
  });
  afterAll(() => {
    process.env.TZ = originalTz;
  });

  it.each([
    { instant: '2025-03-05T13:07:09.042Z', expected: '05.03.2025 - 14:07:09.042' },
    { instant: '2025-07-31T22:00:00.000Z', expected: '01.08.2025 - 00:00:00.000' },
    { instant: '2025-12-31T23:59:59.999Z', expected: '01.01.2026 - 00:59:59.999' }
  ])('shows $instant as $expected in local time', ({ instant, expected }) => {
    expect(formatLogTimestamp(new Date(instant))).toBe(expected);
  });
});
