/**
 * How the station answers a request type: as a station would ("normal"), not at all ("silent"),
 * as a station would but later ({ delayMs }), with an "error" naming the type ({ error }: a text, or a
 * numeric code as some stations send), or with a message of the request's type carrying a chosen
 * payload ({ reply }).
 */
export type Answer = 'normal' | 'silent' | { delayMs: number } | { error: string | number } | { reply: unknown };

interface Rule {
  answer: Answer;
  /** Applies to this many more requests; null: until changed. */
  remaining: number | null;
}

/** The scripted answers per request type; a type without a rule is answered normally. */
export class AnswerScript {
  private readonly rules = new Map<string, Rule[]>();

  /** Sets the answer of a type; with `times`, only for that many requests, after which earlier rules apply again. */
  set(type: string, answer: Answer, times: number | null = null): void {
    if (times !== null && (!Number.isInteger(times) || times < 1)) throw new Error(`times must be a whole number from 1 (got ${times})`);
    const rules = times === null ? [] : (this.rules.get(type) ?? []);
    rules.push({ answer, remaining: times });
    this.rules.set(type, rules);
  }

  clear(type?: string): void {
    if (type === undefined) this.rules.clear();
    else this.rules.delete(type);
  }

  /** The answer for the next request of the type, used up if it was counted. */
  take(type: string): Answer {
    const rules = this.rules.get(type);
    const rule = rules?.at(-1);
    if (!rules || !rule) return 'normal';
    if (rule.remaining !== null && --rule.remaining === 0) {
      rules.pop();
      if (rules.length === 0) this.rules.delete(type);
    }
    return rule.answer;
  }
}

/** Reads an answer as written on the command line: normal, silent, delay:SECONDS, error:TEXT, code:NUMBER, reply:JSON. */
export function parseAnswer(text: string): Answer {
  if (text === 'normal' || text === 'silent') return text;
  const colon = text.indexOf(':');
  const kind = colon < 0 ? text : text.slice(0, colon);
  const rest = colon < 0 ? '' : text.slice(colon + 1);
  switch (kind) {
    case 'delay': {
      const seconds = Number(rest);
      if (rest.trim() === '' || !Number.isFinite(seconds) || seconds < 0 || seconds > 3600) throw new Error(`delay needs seconds from 0 to 3600 (got "${rest}")`);
      return { delayMs: Math.round(seconds * 1000) };
    }
    case 'error':
      if (rest === '') throw new Error('error needs a text or code, e.g. error:UNLOCK_PASSWORD_INCORRECT');
      return { error: rest };
    case 'code': {
      const code = Number(rest);
      if (rest.trim() === '' || !Number.isInteger(code)) throw new Error(`code needs a whole number (got "${rest}")`);
      return { error: code };
    }
    case 'reply':
      try {
        return { reply: JSON.parse(rest) };
      } catch {
        throw new Error(`reply needs a JSON payload (got "${rest}")`);
      }
  }
  throw new Error(`an answer is normal, silent, delay:S, error:TEXT, code:N or reply:JSON (got "${text}")`);
}

/** Reads TYPE=ANSWER with an optional trailing "*N" for the next N requests only, e.g. unlock=error:X*1. */
export function parseAnswerRule(text: string): { type: string; answer: Answer; times: number | null } {
  const at = text.indexOf('=');
  if (at <= 0) throw new Error(`an answer rule is TYPE=ANSWER (got "${text}")`);
  const type = text.slice(0, at);
  let spec = text.slice(at + 1);
  let times: number | null = null;
  const counted = /\*(\d+)$/.exec(spec);
  if (counted) {
    times = Number(counted[1]);
    if (times < 1) throw new Error(`*N needs N from 1 (got "${counted[0]}")`);
    spec = spec.slice(0, counted.index);
  }
  return { type, answer: parseAnswer(spec), times };
}
