// Wires touch strokes on an element to steps (an attachment for the stage).
import type { Attachment } from 'svelte/attachments';
import { SwipeTracker, type SwipeStep } from './swipe';

// Strokes that start on these belong to them: seeking a video, a button, a notice.
const OWN_GESTURES = 'button, [role="toolbar"], [role="alert"]';

export function swipeSteps(onStep: (step: SwipeStep) => void): Attachment<HTMLElement> {
  return (element) => {
    const tracker = new SwipeTracker();
    const isTouch = (event: PointerEvent): boolean => event.pointerType !== 'mouse';
    const point = (event: PointerEvent) => ({ x: event.clientX, y: event.clientY });

    const onDown = (event: PointerEvent): void => {
      if (!isTouch(event)) return;
      if (event.target instanceof Element && event.target.closest(OWN_GESTURES)) return;
      tracker.down(event.pointerId, point(event));
    };
    const onUp = (event: PointerEvent): void => {
      if (!isTouch(event)) return;
      const step = tracker.up(event.pointerId, point(event));
      if (step) onStep(step);
    };
    const onCancel = (event: PointerEvent): void => tracker.cancel(event.pointerId);
    // Chromium reads a quick stroke as a fling even under `touch-action: none`, and then takes
    // the next tap (within about a second) for the one that stops it: no click. A cancelled
    // touchmove keeps the stroke from becoming a fling; nothing on the stage pans anyway.
    const onTouchMove = (event: TouchEvent): void => {
      if (event.cancelable) event.preventDefault();
    };

    element.addEventListener('pointerdown', onDown);
    element.addEventListener('pointerup', onUp);
    element.addEventListener('pointercancel', onCancel);
    element.addEventListener('touchmove', onTouchMove, { passive: false });
    return () => {
      element.removeEventListener('pointerdown', onDown);
      element.removeEventListener('pointerup', onUp);
      element.removeEventListener('pointercancel', onCancel);
      element.removeEventListener('touchmove', onTouchMove);
    };
  };
}
