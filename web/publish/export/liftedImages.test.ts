import { describe, expect, it } from 'vitest';
import { dataImageLifter, liftDataImages, restoreDataImages, restoreEncodedDataImages, standIn, standInNumber } from './liftedImages';
import { sanitizeHtml } from './sanitize';

const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const gif = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';

describe('pictures lifted out of what the sanitiser parses', () => {
  // Whatever the sanitiser keeps or drops of a picture, it keeps or drops of its stand-in.
  it.each([
    ['one picture', `<p>前</p><img src="${png}" alt="图"><p>后</p>`],
    ['the same picture twice, single quotes, capitals', `<img src='${png}'><IMG SRC="${png}"><img src = "${gif}">`],
    ['a src inside another attribute’s text', `<a title='src="${png}"'>x</a><img src="${gif}">`],
    ['a data address that is not a src', `<a href="${png}">链接</a>`],
    ['a src on an element the sanitiser removes', `<iframe src="${png}"></iframe><script src="${png}"></script><p>留下</p>`],
    ['a data address that is not an image', `<img src="data:text/html;base64,PHNjcmlwdD4=">`],
    ['an event handler beside the picture', `<img src="${png}" onerror="alert(1)">`],
    ['a broken base64 tail', `<img src="${png}&quot;onload=&quot;x">`],
  ])('%s', (_what, html) => {
    const lifted = liftDataImages(html, 'n0nce');
    expect(lifted.html.length).toBeLessThanOrEqual(html.length);
    expect(restoreDataImages(sanitizeHtml(lifted.html), lifted)).toBe(sanitizeHtml(html));
    // Put back into the escaped text, they read as the escaped whole would.
    const escaped = restoreEncodedDataImages(encodeURIComponent(sanitizeHtml(lifted.html)), lifted);
    expect(decodeURIComponent(escaped)).toBe(sanitizeHtml(html));
    expect(escaped).not.toMatch(/[^A-Za-z0-9%!'()*._~:;,/+=-]/);
  });

  it('hands out stand-ins one address at a time, only for a whole plain picture', () => {
    const { lift, lifted } = dataImageLifter('abc');
    const kept = ['https://web.test/a.png', 'data:text/html;base64,PHA+', `${png}"`, `x${gif}`, 'data:image/png,raw'];
    expect(kept.map(lift)).toEqual(kept);
    expect([lift(png), lift(gif), lift(png)]).toEqual([standIn('abc', 0), standIn('abc', 1), standIn('abc', 2)]);
    expect(restoreDataImages(`<img src="${standIn('abc', 1)}"><img src="${standIn('abc', 2)}">`, lifted)).toBe(
      `<img src="${gif}"><img src="${png}">`,
    );
  });

  it('the stand-ins are short, numbered in order, and only this run’s are put back', () => {
    const lifted = liftDataImages(`<img src="${png}"><img src="${gif}">`, 'abc');
    expect(lifted.urls).toEqual([png, gif]);
    expect(lifted.html).toBe(`<img src="${standIn('abc', 0)}"><img src="${standIn('abc', 1)}">`);
    // The writer's own text that looks like a stand-in of another run stays as it is.
    const forged = `<p>${standIn('zzz', 0)}</p><p>${standIn('abc', 7)}</p>`;
    expect(restoreDataImages(forged, lifted)).toBe(forged);
    expect(restoreDataImages(`<img src="${standIn('abc', 1)}"/>`, lifted)).toBe(`<img src="${gif}"/>`);
  });

  it('tells which picture a whole stand-in is, and nothing else', () => {
    const lifted = liftDataImages(`<img src="${png}"><img src="${gif}">`, 'abc');
    expect([standInNumber(standIn('abc', 0), lifted), standInNumber(standIn('abc', 1), lifted)]).toEqual([0, 1]);
    for (const other of [standIn('abc', 2), standIn('zzz', 0), `${standIn('abc', 0)} `, `x${standIn('abc', 0)}`, 'data:image/gif;base64,VabcNN', png])
      expect(standInNumber(other, lifted)).toBeNull();
  });

  it('two runs draw different nonces', () => {
    const html = `<img src="${png}">`;
    expect(liftDataImages(html).nonce).not.toBe(liftDataImages(html).nonce);
  });
});
