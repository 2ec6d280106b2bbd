import { useStore } from '@nanostores/react';
import { useLayoutEffect, useRef, useState } from 'react';
import { scrollWhollyIntoView, tabbables } from '../../components/focus';
import { creationStatusStore } from '../../lib/certificateStore';
import { CertificateKind, CreationStatus } from '../../lib/types';
import { AuthorStep } from './AuthorStep';
import { stepInputsStore } from './stepInputs';
import {
  authorTabStore,
  certificateKindStore,
  distributorTabStore,
  isSubmissionRunning,
  profileNameStore,
  resetCreateForm,
  submitCertificateCreation,
} from './createCertificateStore';
import { CreationDialog } from './CreationDialog';
import { DistributorStep } from './DistributorStep';
import { ProfileInformationStep } from './ProfileInformationStep';
import { isStepComplete } from './validators';

const STEPS = [
  [1, 'Profile Information'],
  [2, 'Author'],
  [3, 'Distributor'],
] as const;

function StepHeader({ current }: { current: number }) {
  return (
    <div className="flex shrink-0">
      {STEPS.map(([n, title]) => (
        <div
          key={n}
          data-current={n === current ? 'true' : undefined}
          className={`flex flex-1 items-center justify-center gap-2 py-2.5 text-[12px] ${
            n === current ? 'border-t-[3px] border-[#3B63FF] font-bold text-white' : 'bg-[#131517] font-normal opacity-30'
          }`}
        >
          <span className="flex h-[18px] w-[18px] items-center justify-center rounded-full bg-[#3B63FF] text-[11px] text-white">
            {n}
          </span>
          {title}
        </div>
      ))}
    </div>
  );
}

export function CreateCertificateWizard({ onCompleted }: { onCompleted: () => void }) {
  const [step, setStep] = useState(1);
  const [duidOption, setDuidOption] = useState<1 | 2>(1);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [run, setRun] = useState(0);
  const authorTab = useStore(authorTabStore);
  const distributorTab = useStore(distributorTabStore);
  const kind = useStore(certificateKindStore);
  const profileName = useStore(profileNameStore);
  const status = useStore(creationStatusStore);
  const inputs = useStore(stepInputsStore);

  // A new step takes the focus on its first control: the button that moved it may
  // be disabled on the new step (Next before the step is complete, Previous on step 1).
  const page = useRef<HTMLDivElement>(null);
  const shownStep = useRef(step);
  useLayoutEffect(() => {
    if (shownStep.current === step) return;
    shownStep.current = step;
    if (page.current) tabbables(page.current)[0]?.focus();
  }, [step]);

  const complete = isStepComplete({ ...inputs, step, duidOption });
  const running = status === CreationStatus.Ongoing;

  const create = () => {
    // One creation at a time: a press while one runs (its dialog dismissed) does nothing.
    if (running || isSubmissionRunning()) return;
    setRun((r) => r + 1);
    creationStatusStore.set(CreationStatus.Ongoing);
    submitCertificateCreation(duidOption).then((r) =>
      r.success ? console.log('Certificate create success') : console.error(r.error),
    );
    setDialogOpen(true);
  };

  const nextEnabled = complete && !(step === 3 && running);

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <StepHeader current={step} />
      {/* The steps scroll between the step header and the button bar: a control that takes the focus shows whole. */}
      <div ref={page} className="contents" onFocus={(e) => scrollWhollyIntoView(e.target)}>
        {step === 1 && <ProfileInformationStep />}
        {step === 2 && <AuthorStep selectedTab={authorTab} setSelectedTab={(t) => authorTabStore.set(t)} />}
        {step === 3 && (
          <DistributorStep
            selectedTab={distributorTab}
            setSelectedTab={(t) => distributorTabStore.set(t)}
            selectedDuidOption={duidOption}
            setSelectedDuidOption={setDuidOption}
          />
        )}
      </div>
      <div className="mt-auto flex h-[65px] shrink-0 items-center justify-end gap-3 border-t border-[#1B1B1B] px-4">
        <button
          type="button"
          disabled={step === 1}
          onClick={() => setStep((s) => Math.max(1, s - 1))}
          className="group h-[33px] min-w-[120px] rounded-[4px] border-0 bg-transparent p-0"
        >
          {/* Dimmed inside: the button itself stays opaque, so its focus ring does too. */}
          <span className="flex h-full items-center justify-center rounded-[4px] border border-[#989AA0] text-[13px] font-medium text-[#DFE1E5] opacity-40 group-hover:border-[#646cff]">
            Previous
          </span>
        </button>
        <button
          type="button"
          disabled={!nextEnabled}
          onClick={() => (step < 3 ? setStep(step + 1) : create())}
          className={`h-[33px] min-w-[120px] rounded-[4px] border-0 text-[13px] font-medium text-white ${
            nextEnabled ? 'bg-[#3B63FF]' : 'bg-[#3F454E] opacity-50'
          }`}
        >
          {step < 3 ? 'Next' : 'Create'}
        </button>
      </div>
      <CreationDialog
        certType={kind ?? CertificateKind.Korvo}
        profileName={profileName ?? ''}
        run={run}
        isOpen={dialogOpen}
        onChangeOpenState={setDialogOpen}
        onFinished={() => {
          resetCreateForm();
          onCompleted();
        }}
      />
    </div>
  );
}
