import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { helpText, parseArgs, PASSWORD_ENV, UsageError } from './options.ts';
import type { Answer } from './answers.ts';

describe('command line', () => {
  test('options set the settings; a run from the command line plays by itself', () => {
    const { settings, help, controlStdin } = parseArgs(
      ['--mode', 'endless', '--rate', '12', '--events', 'popup, online', '--set', 'is_inferred_product_type=true', '--image-size', '640x480', '--restart-downtime', '0.5', '--no-ready', '--popup-close', '0.2', '--notice', '2', '--control-port', '0', '--control-stdin'],
      { [PASSWORD_ENV]: 'from-env' }
    );
    assert.equal(help, false);
    assert.equal(controlStdin, true);
    assert.equal(settings.autoplay, true);
    assert.equal(settings.mode, 'endless');
    assert.equal(settings.rate, 12);
    assert.deepEqual(settings.events, ['popup', 'online']);
    assert.deepEqual(settings.overrides, { is_inferred_product_type: true });
    assert.deepEqual(settings.imageSize, { width: 640, height: 480 });
    assert.equal(settings.restartDowntimeMs, 500);
    assert.equal(settings.sendReady, false);
    assert.deepEqual([settings.popupCloseMs, settings.noticeMs, settings.stationErrorMs, settings.controlPort], [200, 2000, 6000, 0]);
    assert.equal(settings.password, 'from-env');
    assert.equal(parseArgs(['--password', '', '--events', 'all']).settings.password, '');
    assert.equal(parseArgs(['--events', 'all']).settings.events.length, 8);
  });

  const answers: Array<[string, string, Answer, number | null]> = [
    ['lock=silent', 'lock', 'silent', null],
    ['config=delay:2.5', 'config', { delayMs: 2500 }, null],
    ['unlock=error:UNLOCK_PASSWORD_INCORRECT*1', 'unlock', { error: 'UNLOCK_PASSWORD_INCORRECT' }, 1],
    ['user_input=error:Auftragsnummer: bitte ausfüllen', 'user_input', { error: 'Auftragsnummer: bitte ausfüllen' }, null],
    ['restart_pc=code:42*1', 'restart_pc', { error: 42 }, 1],
    ['update=reply:{"status":"error","error":"x"}*3', 'update', { reply: { status: 'error', error: 'x' } }, 3]
  ];
  test('--answer reads every kind of answer', () => {
    for (const [text, type, answer, times] of answers) assert.deepEqual(parseArgs(['--answer', text]).settings.answers, [{ type, answer, times }], text);
  });

  const bad: Array<[string[], RegExp]> = [
    [['--answer', 'lock'], /--answer: an answer rule is TYPE=ANSWER/],
    [['--answer', 'lock=later'], /--answer: an answer is normal, silent/],
    [['--answer', 'lock=delay:soon'], /--answer: delay needs seconds/],
    [['--answer', 'lock=error:'], /--answer: error needs a text/],
    [['--answer', 'lock=code:x'], /--answer: code needs a whole number/],
    [['--answer', 'lock=silent*0'], /--answer: \*N needs N from 1/],
    [['--mode', 'turbo'], /--mode must be one of default, endless, conveyor/],
    [['--rate', '0'], /--rate must be a number from 0.1 to 600/],
    [['--port', '70000'], /--port must be a whole number/],
    [['--cameras', '2.5'], /--cameras must be a whole number/],
    [['--events', 'popup,fire'], /--events must be one of/],
    [['--set', 'novalue'], /--set needs FIELD=JSON/],
    [['--set', 'popup={'], /--set popup: the value is not JSON/],
    [['--image-size', 'big'], /--image-size must look like 2448x2048/],
    [['--port'], /--port needs a value/],
    [['--frobnicate'], /unknown option "--frobnicate"/]
  ];
  for (const [args, message] of bad) {
    test(`refuses ${args.join(' ')}`, () => {
      assert.throws(() => parseArgs(args), (error: unknown) => error instanceof UsageError && message.test(error.message));
    });
  }

  test('--help is recognised and the text names every option', () => {
    assert.equal(parseArgs(['--help']).help, true);
    const text = helpText();
    for (const flag of ['--port', '--image-port', '--mode', '--ui-modus', '--password', '--rate', '--events', '--update-outcome', '--answer', '--control-port', 'restart [SECONDS]']) assert.ok(text.includes(flag), flag);
  });
});
