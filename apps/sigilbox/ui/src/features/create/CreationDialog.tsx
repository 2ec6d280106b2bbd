import { Checkbox } from '@base-ui/react/checkbox';
import { useStore } from '@nanostores/react';
import { useCallback, useEffect, useState } from 'react';
import { DialogFrame, PrimaryButton } from '../../components/DialogFrame';
import { creationStatusStore } from '../../lib/certificateStore';
import { CertificateKind, CreationStatus } from '../../lib/types';
import { BrevaneCountdownView } from './BrevaneCountdownView';
import { createdProfileStore, creationFailureStore, sendChangeMarkedProfile } from './createCertificateStore';
import { TickBox } from './form/TickBox';
import { TimedProgressBar } from './TimedProgressBar';

export const BREVANE_FAILURE_TEXT =
  'Certificate generation failed due to a possible proxy or network issue. Please check the output log for more details.';
export const CREATION_FAILED_TEXT = 'The certificate profile could not be created.';

/** The failure lines of the result view: the service's own reason whenever there is one. */
export function failureLines(
  kind: CertificateKind | undefined,
  failure: { message: string; fromService: boolean } | undefined,
): string[] {
  if (kind === CertificateKind.Brevane && !failure?.fromService) return [BREVANE_FAILURE_TEXT];
  return failure ? [CREATION_FAILED_TEXT, failure.message] : [CREATION_FAILED_TEXT];
}

function KorvoResultView({ isNewActive, setIsNewActive }: { isNewActive: boolean; setIsNewActive: (v: boolean) => void }) {
  const status = useStore(creationStatusStore);
  const failure = useStore(creationFailureStore);
  if (status !== CreationStatus.Success) return <FailureLines kind={CertificateKind.Korvo} failure={failure} />;
  return (
    <div className="flex flex-col gap-3">
      <span className="text-[12px] text-[#DFE1E5]">The new certificate profile has been successfully created</span>
      <label className="flex items-center gap-2 text-[12px] text-[#989AA0]">
        <Checkbox.Root checked={isNewActive} onCheckedChange={setIsNewActive} className="inline-flex shrink-0 border-0 bg-transparent p-0">
          <TickBox checked={isNewActive} />
        </Checkbox.Root>
        Set the new profile as active
      </label>
    </div>
  );
}

function BrevaneResultView({ profileName }: { profileName: string }) {
  const status = useStore(creationStatusStore);
  const failure = useStore(creationFailureStore);
  if (status !== CreationStatus.Success) return <FailureLines kind={CertificateKind.Brevane} failure={failure} />;
  const text = `The Brevane certificate profile "${profileName}" has been created successfully and is now set as the active profile.`;
  return (
    <span title={text} className="line-clamp-6 text-[12px] wrap-anywhere text-[#DFE1E5]">
      {text}
    </span>
  );
}

function FailureLines({
  kind,
  failure,
}: {
  kind: CertificateKind;
  failure: { message: string; fromService: boolean } | undefined;
}) {
  return (
    <div className="flex flex-col gap-1" data-testid="creation-failure">
      {failureLines(kind, failure).map((line, i) => (
        <span key={i} className={`text-[12px] break-words ${i === 0 ? 'text-[#DFE1E5]' : 'text-[#F65357]'}`}>
          {line}
        </span>
      ))}
    </div>
  );
}

/**
 * `run` numbers the creations: each Create starts a new one, and the dialog shows
 * the result only of the run whose waiting view has ended. So every opening for a
 * new run starts in its waiting view, whatever the last run ended with.
 */
export function CreationDialog({
  certType,
  profileName,
  run,
  isOpen,
  onChangeOpenState,
  onFinished,
}: {
  certType: CertificateKind | undefined;
  profileName: string;
  run: number;
  isOpen: boolean;
  onChangeOpenState: (open: boolean) => void;
  onFinished: () => void;
}) {
  const [endedRun, setEndedRun] = useState<number | undefined>(undefined);
  const [isNewActive, setIsNewActive] = useState(true);
  const status = useStore(creationStatusStore);
  const created = useStore(createdProfileStore);
  const isCreating = endedRun !== run;
  const brevane = certType === CertificateKind.Brevane;
  const onComplete = useCallback(() => setEndedRun(run), [run]);

  // The Brevane result says the new profile "is now set as the active profile":
  // so it is, from the moment the text shows, however the window ends.
  const brevaneSuccessShown = brevane && !isCreating && status === CreationStatus.Success && created !== undefined;
  useEffect(() => {
    if (brevaneSuccessShown) sendChangeMarkedProfile(true);
  }, [brevaneSuccessShown]);

  const press = () => {
    onChangeOpenState(false);
    sendChangeMarkedProfile(isNewActive);
    if (!isCreating) onFinished();
  };
  // Escape closes the result view without ending the window, but tells "main"
  // which profile to mark as OK would: a success is never left unannounced.
  const dismiss = (open: boolean) => {
    onChangeOpenState(open);
    if (!open && !isCreating) sendChangeMarkedProfile(isNewActive);
  };

  let body;
  if (isCreating) {
    // Keyed by the run: a new run's clock starts afresh and times only that run.
    body = brevane ? (
      <BrevaneCountdownView key={run} onComplete={onComplete} />
    ) : (
      <div className="flex flex-col gap-3">
        <span className="text-[12px] text-[#DFE1E5]">Creating an author certificate</span>
        <TimedProgressBar key={run} onComplete={onComplete} />
      </div>
    );
  } else {
    body = brevane ? (
      <BrevaneResultView profileName={profileName} />
    ) : (
      <KorvoResultView isNewActive={isNewActive} setIsNewActive={setIsNewActive} />
    );
  }

  const footer = !isCreating ? (
    <PrimaryButton onClick={press}>OK</PrimaryButton>
  ) : brevane ? (
    <button
      type="button"
      onClick={press}
      className="w-[60px] rounded-[4px] border border-[#545454] bg-transparent px-2 py-1.5 text-[13px] font-medium text-[#DFE1E5]"
    >
      Cancel
    </button>
  ) : undefined;

  return (
    // The window can be closed at any time, also while a creation runs.
    <DialogFrame
      open={isOpen}
      onOpenChange={dismiss}
      width={300}
      title="Creating Certificate"
      footer={footer}
      keepTitleBar
    >
      <div className="px-3 pb-3">{body}</div>
    </DialogFrame>
  );
}
